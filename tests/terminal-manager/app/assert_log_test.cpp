#include "platform/clock/Clock.h"
#include "platform/ini/IniFile.h"
#include "terminal-manager/app/ErrorLog.h"
#include "terminal-manager/link/AssertLog.h"
#include "terminal-manager/link/ProgramLocation.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class AssertLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = m_temp.path();
        fs::create_directories(m_dir);
        tavrin::setProgramPath((m_dir / "tavrin").string());
        tavrin::setLogClock(&m_clock);
    }
    void TearDown() override
    {
        tavrin::setLogClock(nullptr);
        tavrin::setProgramPath("");
    }

    platform::clock::FakeClock m_clock;
    testsupport::TempFolder m_temp;
    fs::path m_dir;
};

} // namespace

TEST_F(AssertLogTest, EntryGoesUnderTheProgramPathKeyedByTime)
{
    tavrin::AssertLog("Access denied", "src/MultCom_Operate", 451);
    std::string file = (m_dir / "tavrin.txt").string();
    EXPECT_EQ(tavrin::logFilePath(), file);
    EXPECT_EQ(platform::ini::readString(file, (m_dir / "tavrin").string(), "2026-12-16 09:30:05", "?"),
        "Access denied MultCom_Operate--451");

    // A second entry within the same second replaces the first.
    tavrin::AssertLog("second", "U_LessThread", 12);
    EXPECT_EQ(platform::ini::readString(file, (m_dir / "tavrin").string(), "2026-12-16 09:30:05", "?"),
        "second U_LessThread--12");
}

TEST_F(AssertLogTest, FileIsEmptiedOnceItReaches51328Bytes)
{
    std::string file = (m_dir / "tavrin.txt").string();
    for (size_t size : {51327u, 51328u}) {
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << std::string(size, 'x');
        }
        tavrin::AssertLog("m", "U", 1);
        auto after = fs::file_size(file);
        if (size == 51327u)
            EXPECT_GT(after, size) << "kept and appended";
        else
            EXPECT_LT(after, 200u) << "emptied, then the entry written";
    }
}

TEST_F(AssertLogTest, ErrorLinesAreNumberedAfreshOnceTheFileWasEmptied)
{
    std::string file = (m_dir / "tavrin.txt").string();
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        for (int i = 0; i < 51328 / 16; ++i)
            out << "    1 012345\r\n\r\n"; // 16 bytes
    }
    ASSERT_EQ(fs::file_size(file), 51328u);
    tavrin::AssertLog("m", "U", 1);
    // What is left: the section, its entry, and the new error line.
    EXPECT_EQ(tavrin::appendErrorLine(file, "", "E", "x").number, 3);
}
