#include "window-platform/core/SharedObject.h"

namespace wp {

SharedObject::SharedObject()
    : m_thread([this] { run(); })
{
}

SharedObject::~SharedObject() { stop(); }

void SharedObject::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool SharedObject::waitFor(std::chrono::milliseconds period)
{
    auto deadline = std::chrono::steady_clock::now() + period;
    std::unique_lock lock(m_mutex);
    return !m_wake.wait_until(lock, deadline, [this] { return m_stopping; });
}

void SharedObject::post(std::function<void()> call)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_calls.push_back(std::move(call));
    }
    m_wake.notify_one();
}

void SharedObject::run()
{
    for (;;) {
        std::function<void()> call;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_calls.empty(); });
            if (m_stopping)
                return;
            call = std::move(m_calls.front());
            m_calls.pop_front();
        }
        call();
    }
}

} // namespace wp
