#include "platform/clock/Clock.h"

#include "platform/fd/RetryOnEintr.h"

#include <time.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace platform::clock {

double SystemClock::nowMs() const
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1.0e6;
}

void SystemClock::sleepMs(double milliseconds)
{
    if (!(milliseconds > 0))
        return;
    timespec request{};
    request.tv_sec = static_cast<time_t>(milliseconds / 1000.0);
    request.tv_nsec = static_cast<long>(std::fmod(milliseconds, 1000.0) * 1.0e6);
    // An interrupted sleep writes what was left of it back into the request, and the
    // retry sleeps only that.
    platform::fd::retryOnEintr([&] { return ::nanosleep(&request, &request); });
}

LocalDateTime SystemClock::localNow() const
{
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    ::localtime_r(&ts.tv_sec, &local);
    LocalDateTime t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec;
    t.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
    t.dayOfWeek = local.tm_wday;
    return t;
}

bool SystemClock::waitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, double deadlineMs,
    const std::function<bool()>& pred)
{
    // libstdc++'s steady_clock is CLOCK_MONOTONIC, the scale of nowMs().
    using namespace std::chrono;
    auto deadline
        = steady_clock::time_point(duration_cast<steady_clock::duration>(duration<double, std::milli>(deadlineMs)));
    return cv.wait_until(lock, deadline, pred);
}

Clock& systemClock()
{
    static SystemClock clock;
    return clock;
}

FakeClock::FakeClock(double startMs, LocalDateTime local)
    : m_now(startMs)
    , m_local(local)
{
}

LocalDateTime FakeClock::defaultLocal()
{
    LocalDateTime t;
    t.year = 2026;
    t.month = 12;
    t.day = 16;
    t.hour = 9;
    t.minute = 30;
    t.second = 5;
    t.dayOfWeek = 3;
    return t;
}

double FakeClock::nowMs() const
{
    std::lock_guard guard(m_mutex);
    return m_now;
}

void FakeClock::sleepMs(double milliseconds)
{
    std::lock_guard guard(m_mutex);
    if (milliseconds > 0) {
        m_now += milliseconds;
        m_slept += milliseconds;
    }
}

LocalDateTime FakeClock::localNow() const
{
    std::lock_guard guard(m_mutex);
    return m_local;
}

bool FakeClock::waitUntil(
    std::condition_variable&, std::unique_lock<std::mutex>&, double deadlineMs, const std::function<bool()>& pred)
{
    if (pred())
        return true;
    {
        std::lock_guard guard(m_mutex);
        if (deadlineMs > m_now) {
            m_slept += deadlineMs - m_now;
            m_now = deadlineMs;
        }
    }
    return pred();
}

void FakeClock::advance(double milliseconds)
{
    std::lock_guard guard(m_mutex);
    m_now += milliseconds;
}

void FakeClock::set(double nowMs)
{
    std::lock_guard guard(m_mutex);
    m_now = nowMs;
}

void FakeClock::setLocal(const LocalDateTime& local)
{
    std::lock_guard guard(m_mutex);
    m_local = local;
}

double FakeClock::sleptMs() const
{
    std::lock_guard guard(m_mutex);
    return m_slept;
}

std::string formatShortDate(const LocalDateTime& t)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", t.year, t.month, t.day);
    return buffer;
}

std::string formatLongTime(const LocalDateTime& t)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return buffer;
}

} // namespace platform::clock
