#include "platform/event/NamedEvent.h"

#include "tests/support/TempFolder.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

using platform::event::EventWait;
using platform::event::NamedEvent;

TEST(NamedEvent, CreatedSignalledAndSharedBetweenOpeners)
{
    testsupport::TempFolder folder;
    const std::string events = folder / "events";
    platform::error::Error error;
    auto ours = NamedEvent::openOrCreate("串口操作", true, events, &error);
    ASSERT_TRUE(ours) << error.text();
    EXPECT_EQ(ours->wait(5), EventWait::Signalled);
    struct stat st { };
    ASSERT_EQ(::stat(events.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Another program opens it and resets it: our waits time out.
    auto theirs = NamedEvent::openOrCreate("串口操作", true, events, &error);
    ASSERT_TRUE(theirs);
    ASSERT_TRUE(theirs->reset());
    EXPECT_EQ(ours->wait(5), EventWait::TimedOut);
    // A later creator finds the state as it is, not its own initial state.
    auto third = NamedEvent::openOrCreate("串口操作", true, events, &error);
    EXPECT_FALSE(third->isSignalled());

    // Set while we wait: the wait ends with the event, long before its time-out.
    std::thread setter([&] { theirs->set(); });
    EXPECT_EQ(ours->wait(60000), EventWait::Signalled);
    setter.join();
}

TEST(NamedEvent, FileWrittenByAShellAndBrokenStates)
{
    testsupport::TempFolder folder;
    auto event = NamedEvent::openOrCreate("ev", true, folder.path(), nullptr);
    ASSERT_TRUE(event);
    std::ofstream(event->path(), std::ios::trunc) << "0";
    EXPECT_EQ(event->wait(5), EventWait::TimedOut);
    std::ofstream(event->path(), std::ios::trunc) << "";
    EXPECT_TRUE(event->isSignalled()); // a half-written file never stops the program
    std::remove(event->path().c_str());
    EXPECT_TRUE(event->isSignalled());
}

TEST(NamedEvent, RefusesAFolderOthersMayWriteAndBadNames)
{
    testsupport::TempFolder folder;
    const std::string open = folder / "open";
    ASSERT_EQ(::mkdir(open.c_str(), 0777), 0);
    ::chmod(open.c_str(), 0777);
    platform::error::Error error;
    EXPECT_FALSE(NamedEvent::openOrCreate("ev", true, open, &error));
    EXPECT_EQ(error.kind(), platform::error::Kind::Permission);
    EXPECT_NE(error.text().find("not private"), std::string::npos) << error.text();
    EXPECT_FALSE(NamedEvent::openOrCreate("../ev", true, folder.path(), &error));
    EXPECT_FALSE(NamedEvent::openOrCreate("", true, folder.path(), &error));
}

namespace {

// Another program: opens the event, resets it, says so and lives until killed.
pid_t resettingProgram(const std::string& events)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        auto event = NamedEvent::openOrCreate("串口操作", true, events, nullptr);
        char done = event && event->reset() ? '1' : '0';
        (void)::write(ready[1], &done, 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char done = 0;
    bool ok = ::read(ready[0], &done, 1) == 1 && done == '1';
    ::close(ready[0]);
    if (!ok && child > 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        return -1;
    }
    return child;
}

void kill9(pid_t child)
{
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

} // namespace

TEST(NamedEvent, LivesAsLongAsAProcessHoldsItOpen)
{
    testsupport::TempFolder folder;
    const std::string events = folder / "events";
    pid_t other = resettingProgram(events);
    ASSERT_GT(other, 0);
    {
        // The resetting program runs: its reset holds for a new opener.
        auto ours = NamedEvent::openOrCreate("串口操作", true, events, nullptr);
        ASSERT_TRUE(ours);
        EXPECT_FALSE(ours->isSignalled());
        kill9(other);
        // We still hold it: the state stays as it was.
        auto again = NamedEvent::openOrCreate("串口操作", true, events, nullptr);
        EXPECT_FALSE(again->isSignalled());
    }
    // Nobody holds it any more: the next opener starts it in the state it asks for.
    auto fresh = NamedEvent::openOrCreate("串口操作", true, events, nullptr);
    EXPECT_TRUE(fresh->isSignalled());
    fresh.reset();

    // A program that reset it and was killed leaves nothing behind.
    other = resettingProgram(events);
    ASSERT_GT(other, 0);
    kill9(other);
    auto next = NamedEvent::openOrCreate("串口操作", true, events, nullptr);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->wait(0), EventWait::Signalled);
    auto unsignalledFirst = NamedEvent::openOrCreate("other", false, events, nullptr);
    EXPECT_FALSE(unsignalledFirst->isSignalled());
}
