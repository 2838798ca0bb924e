#pragma once

// The one source of time: monotonic milliseconds (a wrap-free double), sleeping,
// deadline waits on a condition variable, and the local date and time. Code that
// times anything takes a Clock&, so tests can run it on FakeClock.
//
// Threads: any thread may use the system clock and a FakeClock at once (the fake
// guards its time with its own mutex); a test moves a FakeClock from one thread.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

namespace platform::clock {

struct LocalDateTime {
    int year = 0;
    int month = 0; // 1..12
    int day = 0; // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int dayOfWeek = 0; // 0 = Sunday
};

class Clock {
public:
    virtual ~Clock() = default;

    // Milliseconds on a monotonic scale; only differences mean anything.
    virtual double nowMs() const = 0;
    virtual void sleepMs(double milliseconds) = 0;
    virtual LocalDateTime localNow() const = 0;

    // Blocks until pred() holds or the clock reaches deadlineMs; returns pred().
    // The lock must hold the mutex that guards what pred() reads.
    virtual bool waitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, double deadlineMs,
        const std::function<bool()>& pred)
        = 0;
};

// CLOCK_MONOTONIC and the system's local time zone.
class SystemClock final : public Clock {
public:
    double nowMs() const override;
    void sleepMs(double milliseconds) override;
    LocalDateTime localNow() const override;
    bool waitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, double deadlineMs,
        const std::function<bool()>& pred) override;
};

// The process-wide system clock.
Clock& systemClock();

// Time that moves only when told: advance() and set(), and every sleep or wait that
// would block moves it to the end of that sleep or to the deadline. A waiter never
// blocks for real, so scenario tests run without sleeping.
class FakeClock final : public Clock {
public:
    explicit FakeClock(double startMs = 1000.0, LocalDateTime local = defaultLocal());

    double nowMs() const override;
    void sleepMs(double milliseconds) override;
    LocalDateTime localNow() const override;
    bool waitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, double deadlineMs,
        const std::function<bool()>& pred) override;

    void advance(double milliseconds);
    void set(double nowMs);
    void setLocal(const LocalDateTime& local);
    // Total of all sleeps, for tests that check a loop slept instead of spinning.
    double sleptMs() const;

    static LocalDateTime defaultLocal();

private:
    mutable std::mutex m_mutex;
    double m_now;
    double m_slept = 0;
    LocalDateTime m_local;
};

// "2026-12-16" and "02:33:07": the short date and long time used in log lines.
std::string formatShortDate(const LocalDateTime& t);
std::string formatLongTime(const LocalDateTime& t);

} // namespace platform::clock
