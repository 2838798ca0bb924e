// The one atomic file writer: modes, failures that leave the old file, temporaries
// of writers that are gone removed (whatever their target) while live writers' and
// other users' stay, the flushes of each policy, and writers in two threads of one
// process.

#include "platform/fs/AtomicFile.h"

#include "tests/support/DiskStepRecorder.h"
#include "tests/support/KilledWriter.h"
#include "tests/support/TempFolder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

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

TEST(AtomicFile, StaleTemporariesOfAnyTargetGoLiveOnesAndOtherUsersStay)
{
    testsupport::TempFolder folder;
    const std::string gone = std::to_string(goneProcess());
    const std::string self = std::to_string(::getpid());
    const std::string parent = std::to_string(::getppid());
    const std::set<std::string> kept = {
        "T3.Txt.tmp-" + self + "-abcdef", // another thread of this process, still writing
        "T3.Txt.tmp-" + parent + "-abcdef", // a process that still runs
        "T3.Txt.tmp-abcdef", // not of this naming
        "T3.Txt.tmp-" + gone + "-abc", // nor this
        "T3.Txt.tmp-" + gone + "-abcdef.bak", "T3.Txt.tmp-" + gone + "-abc.ef", "T3.Txt.tmp-" + gone + "-abcdef-other",
        "T3.Txt.tmp-" + gone + "-journal",
        ".tmp-" + gone + "-abcdef", // no target
    };
    for (const std::string& name : kept)
        testsupport::writeFile(folder / name, "x");
    // A folder of that naming is nobody's temporary file.
    const std::string folderNamedLikeOne = "T5.Txt.tmp-" + gone + "-qwerty";
    std::filesystem::create_directory(folder / folderNamedLikeOne);
    testsupport::writeFile(folder / ("T3.Txt.tmp-" + gone + "-abcdef"), std::string(1000, 'x'));
    testsupport::writeFile(folder / ("T3.Txt.tmp-" + gone + "-123456"), "x");
    testsupport::writeFile(folder / ("T4.Txt.tmp-" + gone + "-abcdef"), "another target");
    testsupport::writeFile(folder / ("shop20240105080309.bak.tmp-" + gone + "-Zz09aB"), "a stamped backup");
    // What SQLite leaves beside a temporary it had open.
    for (const char* companion : {"-journal", "-wal", "-shm"})
        testsupport::writeFile(folder / ("shop20240105080310.bak.tmp-" + gone + "-Zz09aC" + companion), "x");
    std::set<std::string> expected = kept;
    expected.insert(folderNamedLikeOne);
    // Another user's leftover in a shared folder is not this user's to remove.
    if (::geteuid() == 0) {
        const std::string foreign = "T3.Txt.tmp-" + gone + "-foreig";
        testsupport::writeFile(folder / foreign, "x");
        ASSERT_EQ(::chown((folder / foreign).c_str(), 65534, 65534), 0);
        expected.insert(foreign);
    }

    ASSERT_TRUE(replaceFileContents(folder / "T3.Txt", "request", Flush::File));
    expected.insert("T3.Txt");
    EXPECT_EQ(entries(folder.path()), expected);

    // The copy-based writers clean up the same way.
    testsupport::writeFile(folder / ("big.bak.tmp-" + gone + "-zzzzzz"), "x");
    std::string temporary = createTemporaryBeside(folder / "other.bak");
    ASSERT_FALSE(temporary.empty());
    EXPECT_FALSE(std::filesystem::exists(folder / ("big.bak.tmp-" + gone + "-zzzzzz")));
    EXPECT_TRUE(commitTemporary(temporary, folder / "other.bak", Flush::None));
}

// A writer killed half-way through a file under one name; the next writer into the
// folder writes under another name (a new stamp, a new record number).
TEST(AtomicFile, AKilledWritersTemporaryGoesWithALaterWriteUnderAnotherName)
{
    struct Case {
        const char* what;
        std::function<bool(const std::string& folder)> laterWrite;
    };
    const std::vector<Case> cases = {
        {"a whole-file write",
            [](const std::string& folder) {
                return replaceFileContents(folder + "/record02.html", "<h3>", Flush::File);
            }},
        {"a copy into a temporary",
            [](const std::string& folder) {
                std::string temporary = createTemporaryBeside(folder + "/shop20240105080310.bak");
                return !temporary.empty()
                    && commitTemporary(temporary, folder + "/shop20240105080310.bak", Flush::FileAndFolder);
            }},
    };
    for (const Case& c : cases) {
        testsupport::TempFolder folder;
        ASSERT_TRUE(testsupport::killWriterHalfWay(folder / "shop20240105080309.bak")) << c.what;
        ASSERT_EQ(entries(folder.path()).size(), 1u) << c.what << ": the killed writer's temporary";

        ASSERT_TRUE(c.laterWrite(folder.path())) << c.what;
        std::set<std::string> left = entries(folder.path());
        EXPECT_EQ(left.size(), 1u) << c.what;
        for (const std::string& name : left)
            EXPECT_EQ(name.find(".tmp-"), std::string::npos) << c.what << ": " << name;
    }
}

// Which flushes each policy makes, in order: a rewrite under a name that exists is
// the old file or the new one with the file flushed; a new name needs its folder
// flushed as well, or the file the caller reported may vanish with its name.
TEST(AtomicFile, EachPolicyFlushesWhatItPromisesBeforeReturning)
{
    using testsupport::DiskStepRecorder;
    enum Writer { Replace, Commit };
    struct Case {
        Writer writer;
        Flush flush;
        bool exists;
        std::vector<DiskStep> steps;
    };
    const Case cases[] = {
        {Replace, Flush::None, false, {DiskStep::Renamed}},
        {Replace, Flush::File, true, {DiskStep::FileFlushed, DiskStep::Renamed}},
        {Replace, Flush::File, false, {DiskStep::FileFlushed, DiskStep::Renamed, DiskStep::FolderFlushed}},
        {Replace, Flush::FileAndFolder, true, {DiskStep::FileFlushed, DiskStep::Renamed, DiskStep::FolderFlushed}},
        {Commit, Flush::None, true, {DiskStep::Renamed}},
        {Commit, Flush::File, true, {DiskStep::FileFlushed, DiskStep::Renamed}},
        {Commit, Flush::File, false, {DiskStep::FileFlushed, DiskStep::Renamed, DiskStep::FolderFlushed}},
        {Commit, Flush::FileAndFolder, false, {DiskStep::FileFlushed, DiskStep::Renamed, DiskStep::FolderFlushed}},
    };
    int number = 0;
    for (const Case& c : cases) {
        testsupport::TempFolder folder;
        const std::string target = folder / "file.txt";
        if (c.exists)
            testsupport::writeFile(target, "old");
        DiskStepRecorder recorder;
        std::string temporary;
        if (c.writer == Replace) {
            ASSERT_TRUE(replaceFileContents(target, "new", c.flush));
        } else {
            temporary = createTemporaryBeside(target);
            testsupport::writeFile(temporary, "new");
            ASSERT_TRUE(commitTemporary(temporary, target, c.flush));
        }
        auto steps = recorder.steps();
        std::string context = "case " + std::to_string(number++) + ":\n" + testsupport::describe(steps);
        ASSERT_EQ(steps.size(), c.steps.size()) << context;
        for (size_t i = 0; i < steps.size(); ++i) {
            EXPECT_EQ(steps[i].kind, c.steps[i]) << context;
            // The file flushed is the temporary, before it takes the target's name.
            const bool flushedTemporary
                = steps[i].path.rfind(target + ".tmp-", 0) == 0 && (temporary.empty() || steps[i].path == temporary);
            const std::string expected = steps[i].kind == DiskStep::Renamed ? target : folder.path();
            EXPECT_TRUE(steps[i].kind == DiskStep::FileFlushed ? flushedTemporary : steps[i].path == expected)
                << context;
        }
        EXPECT_EQ(readFile(target), "new");
    }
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
