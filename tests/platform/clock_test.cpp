#include "platform/clock/Clock.h"

#include <gtest/gtest.h>

#include <thread>

using namespace platform::clock;

TEST(SystemClock, WaitEndsAtDeadlineOrWhenWoken)
{
    Clock& clock = systemClock();
    std::mutex mutex;
    std::condition_variable cv;
    bool flag = false;

    std::unique_lock lock(mutex);
    double start = clock.nowMs();
    EXPECT_FALSE(clock.waitUntil(cv, lock, start + 30, [&] { return flag; }));
    EXPECT_GE(clock.nowMs() - start, 29.0);

    std::thread waker([&] {
        std::lock_guard guard(mutex);
        flag = true;
        cv.notify_all();
    });
    EXPECT_TRUE(clock.waitUntil(cv, lock, clock.nowMs() + 10000, [&] { return flag; }));
    lock.unlock();
    waker.join();
}

TEST(FakeClock, SleepsAndWaitsMoveTimeInsteadOfBlocking)
{
    FakeClock clock(100);
    clock.sleepMs(15.6);
    EXPECT_DOUBLE_EQ(clock.nowMs(), 115.6);

    std::mutex mutex;
    std::condition_variable cv;
    std::unique_lock lock(mutex);
    EXPECT_FALSE(clock.waitUntil(cv, lock, 20000, [] { return false; }));
    EXPECT_DOUBLE_EQ(clock.nowMs(), 20000);
    // A deadline in the past does not move time back.
    EXPECT_FALSE(clock.waitUntil(cv, lock, 10, [] { return false; }));
    EXPECT_DOUBLE_EQ(clock.nowMs(), 20000);
    EXPECT_TRUE(clock.waitUntil(cv, lock, 90000, [] { return true; }));
    EXPECT_DOUBLE_EQ(clock.nowMs(), 20000);
}

TEST(LocalTimeFormat, ShortDateAndLongTime)
{
    LocalDateTime t;
    t.year = 2026;
    t.month = 1;
    t.day = 2;
    t.hour = 3;
    t.minute = 4;
    t.second = 5;
    EXPECT_EQ(formatShortDate(t), "2026-01-02");
    EXPECT_EQ(formatLongTime(t), "03:04:05");
}
