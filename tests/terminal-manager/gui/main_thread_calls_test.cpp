#include "terminal-manager/gui/QtMainThreadCalls.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using tavrin::gui::QtMainThreadCalls;

namespace {

QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "main_thread_calls_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = [] {
        auto* created = new QCoreApplication(argc, argv);
        struct Teardown final : ::testing::Environment {
            void TearDown() override { delete QCoreApplication::instance(); }
        };
        ::testing::AddGlobalTestEnvironment(new Teardown);
        return created;
    }();
    return *app;
}

} // namespace

TEST(QtMainThreadCallsTest, PostsRunInOrderOnTheMainThreadAndCallsWaitForTheirTask)
{
    QCoreApplication& app = application();
    QObject context;
    QtMainThreadCalls calls(context);
    std::vector<int> order;
    std::thread::id mainId = std::this_thread::get_id();
    bool allOnMain = true;
    bool callRan = false;
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i)
            calls.post([&, i] {
                allOnMain = allOnMain && std::this_thread::get_id() == mainId;
                order.push_back(i);
            });
        bool ran = calls.call([&] { callRan = order.size() == 50; });
        calls.post([&] { app.quit(); });
        EXPECT_TRUE(ran);
    });
    app.exec();
    worker.join();
    EXPECT_TRUE(allOnMain);
    EXPECT_TRUE(callRan);
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[static_cast<size_t>(i)], i);
}

TEST(QtMainThreadCallsTest, AfterShutdownACallerIsReleasedAndNothingRuns)
{
    application();
    QObject context;
    QtMainThreadCalls calls(context);
    bool ran = false;
    bool result = true;
    // The main thread does not run its loop: only shutdown can release the caller,
    // whether it comes before the call or while the caller waits.
    std::thread worker([&] { result = calls.call([&] { ran = true; }); });
    calls.shutdown();
    worker.join();
    EXPECT_FALSE(result);
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(calls.call([] {})); // from the main thread it runs at once
}
