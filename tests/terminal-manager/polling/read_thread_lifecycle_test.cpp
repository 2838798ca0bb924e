// The polling thread on a thread of its own: pause, resume and stop take effect
// between two steps, stop ends the waits on the thread's queue and joins, and trace
// lines never make the thread wait for the main thread.

#include <future>
#include <thread>

#include "terminal-manager/link/TraceMemoLines.h"
#include "terminal-manager/link/TraceSink.h"
#include "terminal-manager/polling/PostingStatusSink.h"
#include "terminal-manager/polling/PostingTraceSink.h"
#include "tests/terminal-manager/polling/PollingHarness.h"

using namespace polling_test;

namespace {

// For conditions another thread brings about; bounded, so a fault fails the test.
bool eventually(const std::function<bool()>& pred, double boundMs = 10000)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli>(boundMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

class ReadThreadLifecycle : public PollingFixture {
protected:
    void TearDown() override
    {
        loop.close();
        PollingFixture::TearDown();
    }
    TestMainLoop loop;
};

// Relay that blocks until the test lets it go.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool inside = false;
    bool open = false;
    int completed = 0;
    void passThrough()
    {
        std::unique_lock lock(mutex);
        inside = true;
        changed.notify_all();
        changed.wait(lock, [&] { return open; });
        open = false;
        inside = false;
        ++completed;
        changed.notify_all();
    }
    void release()
    {
        std::lock_guard guard(mutex);
        open = true;
        changed.notify_all();
    }
    bool isInside()
    {
        std::lock_guard guard(mutex);
        return inside;
    }
    int completedCount()
    {
        std::lock_guard guard(mutex);
        return completed;
    }
};

} // namespace

TEST_F(ReadThreadLifecycle, PauseResumeAndStopTakeEffectBetweenSteps)
{
    auto port = addPort("Com1", {"001"});
    port->setResponder([](platform::serial::FakePort& far, std::string_view written) {
        if (hex(written) == poll(1))
            far.pushInput(bytes(request(1, 40, 1, 1, "Q")));
    });
    Gate gate;
    relay.onProcess = [&] { gate.passThrough(); };
    createThread(loop);
    thread->Start();
    ASSERT_TRUE(loop.runUntil([&] { return gate.isInside(); }));

    // Paused in the middle of a step: the step is finished first.
    thread->Pause();
    EXPECT_FALSE(thread->WaitUntilPaused(50));
    gate.release();
    ASSERT_TRUE(loop.runUntil([&] { return thread->WaitUntilPaused(1); }));
    EXPECT_EQ(gate.completedCount(), 1);
    long stepsAtPause = thread->StepsRun();
    EXPECT_TRUE(thread->WaitUntilPaused(1));
    EXPECT_EQ(thread->StepsRun(), stepsAtPause);

    thread->Resume();
    ASSERT_TRUE(loop.runUntil([&] { return gate.isInside(); }));

    // Stopped in the middle of a step: the thread ends only after it.
    thread->Stop();
    EXPECT_FALSE(thread->Join(50));
    gate.release();
    // The step's last act is the list sync on the main thread, so keep serving it.
    EXPECT_TRUE(loop.runUntil([&] { return thread->Join(1); }));
    EXPECT_EQ(gate.completedCount(), 2);
}

TEST_F(ReadThreadLifecycle, StopEndsTheRelaysWaitAndShutdownClosesPortsAfterJoin)
{
    tavrin::setLinkClock(nullptr); // the relay waits 20 s of real time for the host
    auto port = addPort("Com1", {"001"}, &platform::clock::systemClock());
    port->setResponder([](platform::serial::FakePort& far, std::string_view written) {
        if (hex(written) == poll(1))
            far.pushInput(bytes(request(1, 40, 1, 1, "Q")));
    });
    std::atomic<bool> waiting{false};
    std::atomic<int> outcome{-1};
    relay.onProcess = [&] {
        waiting = true;
        auto result = thread->Queue().takeFirstInRange(0x500, 0x500, tavrin::linkClock().nowMs() + 20000);
        outcome = static_cast<int>(result.status);
    };
    createThread(loop);
    thread->Start();
    ASSERT_TRUE(loop.runUntil([&] { return waiting.load(); }));
    auto started = std::chrono::steady_clock::now();
    // Shutdown from the main thread while the loop no longer runs tasks.
    loop.close();
    EXPECT_TRUE(thread->Shutdown(5000));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(outcome.load(), static_cast<int>(tavrin::TakeStatus::Quit));
    tavrin::TerminalTable::Locked held = records();
    EXPECT_EQ(held->Ports[0].Handle, nullptr);
}

// Takes the table's LinkLock on another thread, as the main form does for a redraw.
std::future<void> lockOnAnotherThread(tavrin::TerminalTable& table)
{
    return std::async(
        std::launch::async, [&table] { tavrin::TerminalTable::Locked held = tavrin::RecordsForTests::lock(table); });
}

bool readyWithin(std::future<void>& taken, double boundMs = 10000)
{
    return taken.wait_for(std::chrono::duration<double, std::milli>(boundMs)) == std::future_status::ready;
}

// The main thread reads the records while the polling thread is caught in a write on
// a line that takes no bytes, and while the relay waits for the host: neither holds
// the table's lock.
TEST_F(ReadThreadLifecycle, BlockedWriteAndRelayLeaveTheRecordsToTheMainThread)
{
    auto port = addPort("Com1", {"001"});
    // The first write blocks until released, and the one request is relayed once;
    // whatever the thread does after that passes straight through.
    Gate writeGate;
    std::atomic<bool> blockWrites{true};
    std::atomic<bool> requestSent{false};
    port->setResponder([&](platform::serial::FakePort& far, std::string_view written) {
        if (blockWrites.exchange(false))
            writeGate.passThrough();
        if (hex(written) == poll(1) && !requestSent.exchange(true))
            far.pushInput(bytes(request(1, 40, 1, 1, "Q")));
    });
    Gate relayGate;
    std::atomic<bool> relayBlocks{true};
    relay.onProcess = [&] {
        if (relayBlocks.exchange(false))
            relayGate.passThrough();
    };
    createThread(loop);
    thread->Start();
    ASSERT_TRUE(eventually([&] { return writeGate.isInside(); }));
    std::future<void> taken = lockOnAnotherThread(m_table);
    EXPECT_TRUE(readyWithin(taken)) << "the polling thread held the lock across a write";
    writeGate.release();
    taken.wait();
    ASSERT_TRUE(loop.runUntil([&] { return relayGate.isInside(); }));
    taken = lockOnAnotherThread(m_table);
    EXPECT_TRUE(readyWithin(taken)) << "the polling thread held the lock across the relay";
    relayGate.release();
    taken.wait();
    thread->Stop();
    EXPECT_TRUE(loop.runUntil([&] { return thread->Join(1); }));
}

TEST_F(ReadThreadLifecycle, TraceLinesArePostedSoTheThreadNeverWaitsForTheMainThread)
{
    addPort("Com1", {"001"});
    std::vector<std::string> lines;
    tavrin::PostingTraceSink sink(loop, [&](std::string line) { lines.push_back(std::move(line)); });
    tavrin::TraceMemo = &sink;
    createThread(loop);
    thread->Start();
    // The main thread takes LinkLock again and again and runs no task meanwhile; a
    // trace that waited for the main thread would stop the polling thread here.
    EXPECT_TRUE(eventually([&] {
        tavrin::TerminalTable::Locked held = records();
        return thread->StepsRun() > 100;
    }));
    EXPECT_TRUE(lines.empty());
    ASSERT_TRUE(loop.runUntil([&] { return lines.size() >= 3; }));
    thread->Stop();
    loop.runUntil([&] { return thread->Join(1); });
    tavrin::TraceMemo = nullptr;
    for (const std::string& line : lines)
        EXPECT_EQ(line, "0001FEFF TxCom1");
}

TEST_F(ReadThreadLifecycle, StatusTextsArePostedAndTheLatestOfEachPanelRunsOnceOnTheMainThread)
{
    std::vector<std::pair<int, std::string>> shown;
    std::thread::id ranOn;
    tavrin::PostingStatusSink sink(loop, [&](int panel, std::string text) {
        ranOn = std::this_thread::get_id();
        shown.emplace_back(panel, std::move(text));
    });
    std::thread worker([&] {
        sink.statusText(1, "first");
        sink.statusText(2, "other panel");
        sink.statusText(1, "second");
    });
    worker.join(); // the worker never waited for the main thread
    EXPECT_TRUE(shown.empty());
    ASSERT_TRUE(loop.runUntil([&] { return shown.size() == 2; }));
    EXPECT_EQ(shown, (std::vector<std::pair<int, std::string>>{{1, "second"}, {2, "other panel"}}));
    EXPECT_EQ(ranOn, std::this_thread::get_id());

    // A text after the last post ran gets a post of its own.
    sink.statusText(1, "third");
    ASSERT_TRUE(loop.runUntil([&] { return shown.size() == 3; }));
    EXPECT_EQ(shown.back(), (std::pair<int, std::string>{1, "third"}));
}
