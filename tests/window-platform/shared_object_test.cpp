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
