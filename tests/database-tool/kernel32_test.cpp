#include "database-tool/core/Kernel32.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace ormsby {
namespace {

TEST(Kernel32, ComputerNameFitsItsBufferOrFails)
{
    struct Case {
        std::optional<std::string> name;
        bool ok;
    } cases[] = {
        {"POS1", true},
        {std::string(29, 'n'), true},
        {std::string(30, 'n'), false}, // no room for the terminating zero
        {std::nullopt, false},
    };
    for (const auto& c : cases) {
        ScopedComputerName given(c.name);
        std::string name(30, ' ');
        long size = 30;
        EXPECT_EQ(GetComputerNameA(name, size), c.ok);
        EXPECT_EQ(name, c.ok ? *c.name : std::string(30, ' '));
        EXPECT_EQ(size, c.ok ? static_cast<long>(c.name->size()) : 30);
    }
}

TEST(Kernel32, DirectoriesOneLevelAtATime)
{
    testsupport::TempFolder folder;
    const std::string saved = std::filesystem::current_path().string();
    const std::string bak = folder.path() + "/bak";
    EXPECT_FALSE(CreateDirectoryA(folder.path() + "/a/b", 0)) << "one level only";
    EXPECT_TRUE(CreateDirectoryA(bak, 0));
    EXPECT_FALSE(CreateDirectoryA(bak, 0)) << "exists already";
    ASSERT_TRUE(SetCurrentDirectoryA(bak));
    std::string now;
    EXPECT_EQ(GetCurrentDirectoryA(256, now), std::filesystem::canonical(bak).string().size());
    EXPECT_EQ(now, std::filesystem::canonical(bak).string());
    EXPECT_FALSE(SetCurrentDirectoryA(folder.path() + "/missing"));
    ASSERT_TRUE(SetCurrentDirectoryA(saved));
}

} // namespace
} // namespace ormsby
