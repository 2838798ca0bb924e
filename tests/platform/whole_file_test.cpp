// The one whole-file reader: every byte back as stored, and failures reported as
// failures (with their cause), never as an empty or short text.

#include "platform/fs/WholeFile.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

using platform::fs::readWholeFile;
using testsupport::TempFolder;

namespace {

std::string patternOf(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

TEST(WholeFile, GivesEveryByteAsStored)
{
    struct Case {
        const char* rule;
        std::string bytes;
    } cases[] = {
        {"an empty file is an empty text, not a failure", ""},
        {"line ends stay as stored", "[SYSTEM]\r\nGSMC=x\n\r\n"},
        {"NUL, 0xFF and GBK bytes are kept", std::string("a\0b\xFF\xD6\xD0\x00", 7)},
        {"a file longer than one read comes back whole", patternOf((1 << 16) * 3 + 17)},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        const std::string path = folder / "file";
        TempFolder::write(path, c.bytes);
        std::optional<std::string> read = readWholeFile(path);
        ASSERT_TRUE(read) << c.rule;
        EXPECT_EQ(read->size(), c.bytes.size()) << c.rule;
        EXPECT_TRUE(*read == c.bytes) << c.rule;
    }
}

TEST(WholeFile, ReadsFilesWhoseSizeIsNotKnownBeforehand)
{
    // The kernel's files report size 0 and still have contents.
    std::optional<std::string> status = readWholeFile("/proc/self/status");
    ASSERT_TRUE(status);
    EXPECT_NE(status->find("Pid:"), std::string::npos);
}

TEST(WholeFile, FailuresAreFailuresWithTheirCause)
{
    TempFolder folder;
    TempFolder::write(folder / "plain", "x");
    struct Case {
        const char* rule;
        std::string path;
        int error;
    } cases[] = {
        {"a missing file", folder / "missing", ENOENT},
        {"a folder opens but cannot be read", folder.path(), EISDIR},
        {"a path through a plain file", folder / "plain/inside", ENOTDIR},
        {"an empty path", "", ENOENT},
    };
    for (const Case& c : cases) {
        errno = 0;
        EXPECT_FALSE(readWholeFile(c.path)) << c.rule;
        EXPECT_EQ(errno, c.error) << c.rule;
    }
}

} // namespace
