#include "terminal-manager/gui/QtMainThreadCalls.h"

#include <QMetaObject>
#include <QThread>

namespace tavrin::gui {

QtMainThreadCalls::QtMainThreadCalls(QObject& context)
    : m_context(context)
    , m_state(std::make_shared<State>())
{
}

QtMainThreadCalls::~QtMainThreadCalls() { shutdown(); }

void QtMainThreadCalls::post(std::function<void()> task)
{
    std::shared_ptr<State> state = m_state;
    QMetaObject::invokeMethod(
        &m_context,
        [state, task = std::move(task)] {
            {
                std::lock_guard guard(state->mutex);
                if (state->stopped)
                    return;
            }
            task();
        },
        Qt::QueuedConnection);
}

bool QtMainThreadCalls::call(std::function<void()> task)
{
    if (QThread::currentThread() == m_context.thread()) {
        task();
        return true;
    }
    struct Call {
        bool done = false;
    };
    auto done = std::make_shared<Call>();
    std::shared_ptr<State> state = m_state;
    {
        std::lock_guard guard(state->mutex);
        if (state->stopped)
            return false;
    }
    QMetaObject::invokeMethod(
        &m_context,
        [state, done, task = std::move(task)] {
            {
                std::lock_guard guard(state->mutex);
                if (state->stopped)
                    return;
            }
            task();
            std::lock_guard guard(state->mutex);
            done->done = true;
            state->changed.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(state->mutex);
    state->changed.wait(lock, [&] { return done->done || state->stopped; });
    return done->done;
}

void QtMainThreadCalls::shutdown()
{
    std::lock_guard guard(m_state->mutex);
    m_state->stopped = true;
    m_state->changed.notify_all();
}

} // namespace tavrin::gui
