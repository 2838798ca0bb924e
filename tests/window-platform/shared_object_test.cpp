#include "window-platform/core/SharedObject.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

TEST(SharedObject, PostedCallsRunInOrderOnItsOwnThread)
{
    std::mutex mutex;
    std::condition_variable done;
    std::vector<int> order;
    std::thread::id worker;
    {
        wp::SharedObject object;
        for (int i = 1; i <= 3; ++i) {
            object.post([&, i] {
                std::lock_guard lock(mutex);
                order.push_back(i);
                worker = std::this_thread::get_id();
                done.notify_all();
            });
        }
        std::unique_lock lock(mutex);
        ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(10), [&] { return order.size() == 3; }));
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_NE(worker, std::this_thread::get_id());
}

namespace {

// A loop on the object's thread that waits its period between turns, as a poller does.
class Ticker : public wp::SharedObject {
public:
    ~Ticker() override { stop(); }
    void start(std::chrono::milliseconds period)
    {
        post([this, period] {
            {
                std::lock_guard lock(m_mutex);
                m_started = true;
                m_changed.notify_all();
            }
            while (waitFor(period)) {
                std::lock_guard lock(m_mutex);
                ++m_turns;
                m_changed.notify_all();
            }
            std::lock_guard lock(m_mutex);
            m_ended = true;
            m_changed.notify_all();
        });
    }
    // True once the loop runs on the object's thread, false when `bound` passes first.
    bool startedWithin(std::chrono::seconds bound)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, bound, [&] { return m_started; });
    }
    // The turns taken once there are `turns` of them, the loop has ended or `bound` has
    // passed, whichever comes first.
    int turnsAfter(int turns, std::chrono::seconds bound)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, bound, [&] { return m_turns >= turns || m_ended; });
        return m_turns;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_started = false;
    int m_turns = 0;
    bool m_ended = false;
};

} // namespace

// Stopping wakes a long wait at once: destruction does not sit out the period. The
// period is shorter than the test's time limit, so a stop that does not wake the wait
// fails here, by the bound, rather than by the time limit.
TEST(SharedObject, StopWakesAWaitingLoop)
{
    auto ticker = std::make_unique<Ticker>();
    ticker->start(std::chrono::seconds(90));
    ASSERT_TRUE(ticker->startedWithin(std::chrono::seconds(60)));
    auto before = std::chrono::steady_clock::now();
    ticker.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(30));
}

// A wait that nobody stops ends at its period and says so: the loop takes turn after turn.
TEST(SharedObject, AWaitNotStoppedEndsAtItsPeriodAndTheLoopGoesOn)
{
    Ticker fast;
    fast.start(std::chrono::milliseconds(1));
    EXPECT_GE(fast.turnsAfter(3, std::chrono::seconds(60)), 3) << "the loop ended, or never turned";
}
