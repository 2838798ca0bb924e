#include "platform/winmsg/RegisteredMessages.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

using namespace platform::winmsg;

// Processes registering at once, each a name of its own and one name they share:
// every name gets one number, no number goes to two names.
TEST(RegisteredMessages, ProcessesRegisteringAtOnceAgree)
{
    testsupport::TempFolder temp("registered-messages");
    auto folder = MessageFolder::openAt(temp.file("msg"));
    ASSERT_TRUE(folder);
    constexpr int kChildren = 6;
    std::vector<pid_t> children;
    for (int c = 0; c < kChildren; ++c) {
        pid_t pid = ::fork();
        if (pid == 0) {
            {
                std::ofstream out(temp.file("child" + std::to_string(c)));
                for (int i = 0; i < 20; ++i) {
                    std::string own = "own" + std::to_string(c) + "-" + std::to_string(i);
                    out << own << " " << registerWindowMessage(*folder, own) << "\n";
                    out << "Shared " << registerWindowMessage(*folder, i % 2 ? "Shared" : "SHARED") << "\n";
                }
            }
            ::_exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    }
    std::map<std::string, std::set<std::uint32_t>> numbersOf;
    for (int c = 0; c < kChildren; ++c) {
        std::istringstream in(testsupport::readFile(temp.file("child" + std::to_string(c))));
        std::string name;
        std::uint32_t number;
        while (in >> name >> number)
            numbersOf[name].insert(number);
    }
    ASSERT_EQ(numbersOf.size(), 1u + kChildren * 20);
    std::set<std::uint32_t> used;
    for (const auto& [name, numbers] : numbersOf) {
        ASSERT_EQ(numbers.size(), 1u) << name;
        std::uint32_t n = *numbers.begin();
        EXPECT_GE(n, kFirstRegisteredMessage) << name;
        EXPECT_LE(n, kLastRegisteredMessage) << name;
        EXPECT_TRUE(used.insert(n).second) << name << " shares " << n;
    }
}

TEST(RegisteredMessages, RefusedNamesBlanksAndTornLines)
{
    testsupport::TempFolder temp("registered-messages");
    auto folder = MessageFolder::openAt(temp.file("msg"));
    ASSERT_TRUE(folder);
    for (std::string_view name :
        {std::string_view(""), std::string_view("a\nb"), std::string_view("a\rb"), std::string_view("a\0b", 3)})
        EXPECT_EQ(registerWindowMessage(*folder, name), 0u);
    // A name with blanks is a name like any other.
    std::uint32_t spaced = registerWindowMessage(*folder, "with blanks in it");
    EXPECT_NE(spaced, 0u);
    EXPECT_EQ(registerWindowMessage(*folder, "WITH BLANKS IN IT"), spaced);
    // A last line without its line end (a writer that died mid-write) keeps its number,
    // and the next entry starts on a line of its own; a line of no number is passed over.
    std::ofstream(temp.file("msg/registered-messages"), std::ios::app) << "garbage\n49999 torn";
    EXPECT_EQ(registerWindowMessage(*folder, "after"), 50000u);
    EXPECT_EQ(registerWindowMessage(*folder, "torn"), 49999u);
    EXPECT_EQ(registerWindowMessage(*folder, "after"), 50000u);
}
