#pragma once

// The worker threads' way onto the main thread, on the Qt event loop: post() queues
// a task behind the ones posted before it; call() queues one and waits until it has
// run. From the main thread itself call() runs the task at once. After shutdown()
// nothing runs any more and waiting callers return false, so a polling thread that
// is being joined never hangs on a loop that has stopped.

#include "terminal-manager/polling/IMainThreadCalls.h"

#include <QObject>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace tavrin::gui {

class QtMainThreadCalls final : public IMainThreadCalls {
public:
    // context: an object of the main thread that outlives every posted task.
    explicit QtMainThreadCalls(QObject& context);
    ~QtMainThreadCalls() override;

    void post(std::function<void()> task) override;
    bool call(std::function<void()> task) override;
    void shutdown();

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool stopped = false;
        bool hasStopped()
        {
            std::lock_guard guard(mutex);
            return stopped;
        }
    };

    QObject& m_context;
    std::shared_ptr<State> m_state;
};

} // namespace tavrin::gui
