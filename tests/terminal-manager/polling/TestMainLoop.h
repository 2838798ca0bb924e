#pragma once

// The main thread of a test or benchmark: the caller's thread runs the tasks that a
// real polling thread posts or calls, until a condition holds or a time is over.
// After close() it runs nothing more, and pending and later calls fail, so a
// polling thread that is being shut down never waits for it.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "terminal-manager/polling/IMainThreadCalls.h"

namespace polling_test {

class TestMainLoop final : public tavrin::IMainThreadCalls {
public:
    void post(std::function<void()> task) override
    {
        {
            std::lock_guard guard(m_mutex);
            m_tasks.push_back(std::move(task));
        }
        m_changed.notify_all();
    }
    bool call(std::function<void()> task) override
    {
        auto done = std::make_shared<bool>(false);
        {
            std::lock_guard guard(m_mutex);
            if (m_closed)
                return false;
            m_tasks.push_back([task = std::move(task), done, this] {
                task();
                std::lock_guard inner(m_mutex);
                *done = true;
            });
        }
        m_changed.notify_all();
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return *done || m_closed; });
        return *done;
    }
    // Runs tasks until pred() holds or boundMs of real time have passed.
    bool runUntil(const std::function<bool()>& pred, double boundMs = 10000)
    {
        auto deadline = std::chrono::steady_clock::now()
            + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double, std::milli>(boundMs));
        while (!pred()) {
            std::function<void()> task;
            {
                std::unique_lock lock(m_mutex);
                if (!m_changed.wait_until(lock,
                        std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(5)),
                        [&] { return !m_tasks.empty(); })) {
                    if (std::chrono::steady_clock::now() >= deadline)
                        return pred();
                    continue;
                }
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            task();
            m_changed.notify_all();
        }
        return true;
    }
    // Runs tasks for ms of real time, waking only for them: what a benchmark of the
    // polling thread's own load needs.
    void runFor(double ms)
    {
        auto deadline = std::chrono::steady_clock::now()
            + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double, std::milli>(ms));
        std::unique_lock lock(m_mutex);
        while (m_changed.wait_until(lock, deadline, [&] { return !m_tasks.empty(); })) {
            auto task = std::move(m_tasks.front());
            m_tasks.pop_front();
            lock.unlock();
            task();
            m_changed.notify_all();
            lock.lock();
        }
    }
    // The main thread stops running tasks: pending and later calls fail.
    void close()
    {
        {
            std::lock_guard guard(m_mutex);
            m_closed = true;
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_tasks;
    bool m_closed = false;
};

} // namespace polling_test
