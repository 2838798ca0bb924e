// The one atomic file writer: modes, failures that leave the old file, temporaries
// of writers that are gone removed while live writers' stay, and writers in two
// threads of one process.

#include "platform/fs/AtomicFile.h"

#include "TempFolder.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

using namespace platform::fs;
using testsupport::readFile;

namespace {

unsigned modeOf(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

std::set<std::string> entries(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The pid of a process that has ended and been reaped.
pid_t goneProcess()
{
    pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

} // namespace

TEST(AtomicFile, ModesOfNewAndExistingFiles)
{
    testsupport::TempFolder folder;
    mode_t mask = ::umask(022);
    const std::string file = folder / "f.txt";
    ASSERT_TRUE(replaceFileContents(file, "one", Flush::File, 0666));
    EXPECT_EQ(modeOf(file), 0644u);
    ::chmod(file.c_str(), 0640);
    ASSERT_TRUE(replaceFileContents(file, "two", Flush::FileAndFolder, 0666));
    EXPECT_EQ(modeOf(file), 0640u) << "an existing file keeps its bits";
    ASSERT_TRUE(replaceFileContents(file, "three", Flush::None, 0600, ExistingMode::Replace));
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(readFile(file), "three");
    ::umask(mask);
    EXPECT_EQ(entries(folder.path()), std::set<std::string>{"f.txt"}) << "no temporary left";
}

TEST(AtomicFile, FailureLeavesTheOldFileAndNoTemporary)
{
    testsupport::TempFolder folder;
    EXPECT_FALSE(replaceFileContents(folder / "missing/f.txt", "x", Flush::File));
    // A folder where the file should be: the rename fails after the bytes are written.
    const std::string target = folder / "target";
    std::filesystem::create_directories(target + "/inside");
    EXPECT_FALSE(replaceFileContents(target, "x", Flush::File));
    EXPECT_TRUE(std::filesystem::is_directory(target));
    EXPECT_EQ(entries(folder.path()), std::set<std::string>{"target"});

    const std::string temporary = createTemporaryBeside(folder / "db");
    ASSERT_FALSE(temporary.empty());
    EXPECT_EQ(modeOf(temporary), 0600u);
    EXPECT_FALSE(commitTemporary(temporary, target, Flush::FileAndFolder));
    EXPECT_FALSE(std::filesystem::exists(temporary));
}

TEST(AtomicFile, StaleTemporariesOfTheSameTargetGoLiveOnesStay)
{
    testsupport::TempFolder folder;
    const std::string gone = std::to_string(goneProcess());
    const std::string self = std::to_string(::getpid());
    const std::string parent = std::to_string(::getppid());
    const std::set<std::string> kept = {
        "T3.Txt.tmp-" + self + "-abcdef", // another thread of this process, still writing
        "T3.Txt.tmp-" + parent + "-abcdef", // a process that still runs
        "T4.Txt.tmp-" + gone + "-abcdef", // another target
        "T3.Txt.tmp-abcdef", // not of this naming
        "T3.Txt.tmp-" + gone + "-abc", // nor this
        "T3.Txt.tmp-" + gone + "-abcdef.bak",
    };
    for (const std::string& name : kept)
        testsupport::writeFile(folder / name, "x");
    testsupport::writeFile(folder / ("T3.Txt.tmp-" + gone + "-abcdef"), std::string(1000, 'x'));
    testsupport::writeFile(folder / ("T3.Txt.tmp-" + gone + "-123456"), "x");

    ASSERT_TRUE(replaceFileContents(folder / "T3.Txt", "request", Flush::File));
    std::set<std::string> expected = kept;
    expected.insert("T3.Txt");
    EXPECT_EQ(entries(folder.path()), expected);

    // The copy-based writers clean up the same way.
    testsupport::writeFile(folder / ("big.bak.tmp-" + gone + "-zzzzzz"), "x");
    std::string temporary = createTemporaryBeside(folder / "big.bak");
    ASSERT_FALSE(temporary.empty());
    EXPECT_FALSE(std::filesystem::exists(folder / ("big.bak.tmp-" + gone + "-zzzzzz")));
    EXPECT_TRUE(commitTemporary(temporary, folder / "big.bak", Flush::None));
}

TEST(AtomicFile, TwoThreadsReplacingOneFileNeverMixTheirTemporaries)
{
    testsupport::TempFolder folder;
    const std::string file = folder / "event";
    std::atomic<int> failures{0};
    auto writer = [&](const char* state) {
        for (int i = 0; i < 300; ++i)
            failures += !replaceFileContents(file, state, Flush::None, 0600, ExistingMode::Replace);
    };
    std::thread a(writer, "1");
    std::thread b(writer, "0");
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    std::string state = readFile(file);
    EXPECT_TRUE(state == "0" || state == "1") << state;
    EXPECT_EQ(entries(folder.path()), std::set<std::string>{"event"});
}
