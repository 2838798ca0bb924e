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
            if (!state->hasStopped())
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
    std::shared_ptr<State> state = m_state;
    if (state->hasStopped())
        return false;
    // Read and written under the state's mutex.
    auto done = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        &m_context,
        [state, done, task = std::move(task)] {
            if (state->hasStopped())
                return;
            task();
            std::lock_guard guard(state->mutex);
            *done = true;
            state->changed.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(state->mutex);
    state->changed.wait(lock, [&] { return *done || state->stopped; });
    return *done;
}

void QtMainThreadCalls::shutdown()
{
    std::lock_guard guard(m_state->mutex);
    m_state->stopped = true;
    m_state->changed.notify_all();
}

} // namespace tavrin::gui
