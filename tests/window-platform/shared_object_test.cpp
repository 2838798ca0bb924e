#include "window-platform/core/SharedObject.h"

#include <gtest/gtest.h>

#include <atomic>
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
            while (waitFor(period))
                ++turns;
        });
    }
    std::atomic<int> turns{0};
};

} // namespace

// Stopping wakes a long wait at once: destruction does not sit out the period.
TEST(SharedObject, StopWakesAWaitingLoop)
{
    auto ticker = std::make_unique<Ticker>();
    ticker->start(std::chrono::hours(1));
    auto before = std::chrono::steady_clock::now();
    ticker.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::minutes(1));

    Ticker fast;
    fast.start(std::chrono::milliseconds(1));
    while (fast.turns < 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
