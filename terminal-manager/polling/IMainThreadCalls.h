#pragma once

// How a worker thread has work done on the main thread (which owns every form):
// post() queues a task and returns at once, tasks run in the order they were posted;
// call() runs a task on the main thread and returns when it has run. call() is never
// made while holding a lock that the main thread takes (LinkLock above all), or the two
// threads wait for each other.

#include <functional>

namespace tavrin {

class IMainThreadCalls {
public:
    virtual ~IMainThreadCalls() = default;
    virtual void post(std::function<void()> task) = 0;
    // False when the main thread no longer runs tasks (the task then did not run).
    virtual bool call(std::function<void()> task) = 0;
};

} // namespace tavrin
