#pragma once

// A shared object: an object that runs on a thread of its own. A call posted to it
// returns at once and runs later on that thread, calls in the order they were posted.
// Destroying it stops the thread after the call that is running and joins it; calls
// not yet started are dropped.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace wp {

class SharedObject {
public:
    SharedObject();
    virtual ~SharedObject();
    SharedObject(const SharedObject&) = delete;
    SharedObject& operator=(const SharedObject&) = delete;

    void post(std::function<void()> call);

protected:
    // Derived classes stop the thread in their own destructor, before their members go.
    void stop();

    // For a call that runs long on the object's thread (a loop): waits until the
    // deadline, or less when the object is being stopped. False when it is stopping,
    // so the loop ends at once instead of finishing its period.
    bool waitFor(std::chrono::milliseconds period);

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_calls;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace wp
