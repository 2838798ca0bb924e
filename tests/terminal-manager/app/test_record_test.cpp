// The link test's record file: its name and number among the files of the day, its
// heading, the table read back cell by cell, and the failures it reports.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <vector>

#include "platform/text/Gbk.h"
#include "terminal-manager/app/TestRecord.h"
#include "terminal-manager/polling/TestGrid.h"
#include "tests/support/DiskStepRecorder.h"
#include "tests/support/KilledWriter.h"
#include "tests/support/TempFolder.h"
#include "tests/terminal-manager/polling/TableGrid.h"

namespace fs = std::filesystem;
using platform::text::gbkToUtf8;
using platform::text::utf8ToGbk;

namespace {

using grid_test::TableGrid;

TableGrid testGrid()
{
    auto g = [](const char* utf8) { return utf8ToGbk(utf8); };
    TableGrid grid;
    grid.cells = {{g("机号"), g("已发送"), "", "", g("已接收"), "", "", ""},
        {"", g("总数"), g("错误"), g("误码率"), g("总数"), g("错误"), g("超时"), g("误码率")},
        {"001", "12", "1", "8.33%", "11", "0", "1", "0%"}, {"002", "<3>", "&", "\"q\"", "0", "0", "0", "0"}};
    return grid;
}

platform::clock::LocalDateTime day(int year, int month, int dayOfMonth)
{
    platform::clock::LocalDateTime t;
    t.year = year;
    t.month = month;
    t.day = dayOfMonth;
    return t;
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TestRecordTest : public ::testing::Test {
protected:
    void SetUp() override { folder = fs::path(m_dir.path()) / "测试数据"; }

    void touch(const std::string& name)
    {
        fs::create_directories(folder);
        std::ofstream(folder / name) << "x";
    }
    std::string save() { return tavrin::SaveTestRecord(folder.string(), day(2024, 5, 6), testGrid()); }
    std::string savedName() { return fs::path(save()).filename().string(); }

    fs::path folder;

private:
    testsupport::TempFolder m_dir{"test_record"};
};

} // namespace

TEST_F(TestRecordTest, TheFirstRecordOfADayIsNumberOne)
{
    touch("测试记录2024-05-05第05.html");
    EXPECT_EQ(savedName(), "测试记录2024-05-06第01.html");
}

TEST_F(TestRecordTest, TheNextNumberFollowsTheDaysHighestOfTheRightShape)
{
    touch("测试记录2024-05-06第01.html");
    touch("测试记录2024-05-06第02.html");
    touch("测试记录2024-05-05第05.html");
    touch("测试记录2024-05-06附录.html");
    touch("测试记录2024-05-06第7.html");
    touch("测试记录2024-05-06第08.txt");
    fs::create_directories(folder / "测试记录2024-05-06第09.html");
    EXPECT_EQ(savedName(), "测试记录2024-05-06第03.html");
    touch("测试记录2024-05-06第04.HTML");
    EXPECT_EQ(savedName(), "测试记录2024-05-06第05.html");
}

TEST_F(TestRecordTest, PastNinetyNineTheNumbersGoOnInsteadOfOverwriting)
{
    touch("测试记录2024-05-06第99.html");
    EXPECT_EQ(savedName(), "测试记录2024-05-06第100.html");
    EXPECT_EQ(savedName(), "测试记录2024-05-06第101.html");
    EXPECT_EQ(fs::file_size(folder / "测试记录2024-05-06第99.html"), 1u);
}

TEST_F(TestRecordTest, TheFileIsTheHeadingLineAndTheGridAsOneTable)
{
    touch("测试记录2024-05-06第01.html");
    touch("测试记录2024-05-06第02.html");
    std::string content = readFile(save());
    const std::string heading = "<h3 align=\"center\"><font COLOR=\"#AOAO99\">" + utf8ToGbk("测试记录")
        + "</font></h3><h5 align=\"center\"><font COLOR=\"#AOAO99\">2024-05-06" + utf8ToGbk("第")
        + "03</font></h5>\r\n";
    EXPECT_EQ(heading.size(), 130u);
    ASSERT_GE(content.size(), heading.size());
    EXPECT_EQ(content.substr(0, heading.size()), heading);
    EXPECT_EQ(content.substr(content.size() - 10), "</table>\r\n");
    EXPECT_EQ(content.find('\n'), content.find("\r\n") + 1);

    std::string body = content.substr(heading.size());
    EXPECT_EQ(body.rfind("<table border=\"1\">", 0), 0u);
    EXPECT_NE(body.find("<td rowspan=\"2\">" + utf8ToGbk("机号") + "</td>"), std::string::npos);
    EXPECT_NE(body.find("<td colspan=\"3\">" + utf8ToGbk("已发送") + "</td>"), std::string::npos);
    EXPECT_NE(body.find("<td colspan=\"4\">" + utf8ToGbk("已接收") + "</td>"), std::string::npos);
    // Every cell of the data rows and of the second header row, in order.
    std::vector<std::string> cells;
    std::regex cellPattern("<td>([^<]*)</td>");
    for (std::sregex_iterator it(body.begin(), body.end(), cellPattern), end; it != end; ++it)
        cells.push_back((*it)[1]);
    TableGrid grid = testGrid();
    std::vector<std::string> expected(grid.cells[1].begin() + 1, grid.cells[1].end());
    expected.insert(expected.end(), grid.cells[2].begin(), grid.cells[2].end());
    for (std::string text : {"002", "&lt;3&gt;", "&amp;", "&quot;q&quot;", "0", "0", "0", "0"})
        expected.push_back(text);
    EXPECT_EQ(cells, expected);
}

TEST_F(TestRecordTest, AFolderThatCannotBeMadeIsReportedWithItsPath)
{
    fs::create_directories(folder.parent_path());
    std::ofstream(folder) << "a file where the folder should be";
    try {
        save();
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(gbkToUtf8(error.what()), "Cannot create " + folder.string());
    }
}

TEST_F(TestRecordTest, AFileThatCannotBeWrittenIsReportedWithItsPath)
{
    fs::create_directories(folder / "测试记录2024-05-06第01.html" / "blocked");
    fs::create_directories(folder);
    touch("测试记录2024-05-06第00.html");
    // 00 is taken as the highest, so 01 (a folder) is the file to write.
    try {
        save();
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot Create " + (folder / "测试记录2024-05-06第01.html").string());
    }
}

// Every save is a new name: the leftover of a save killed half-way goes with the
// next one, and the record saved is on the disk under its name when save returns.
TEST_F(TestRecordTest, ASaveTidiesAKilledSavesLeftoverAndFlushesItsNewName)
{
    fs::create_directories(folder);
    ASSERT_TRUE(testsupport::killWriterHalfWay((folder / "测试记录2024-05-05第07.html").string()));
    testsupport::DiskStepRecorder recorder;
    const std::string saved = save();
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"测试记录2024-05-06第01.html"});
    auto steps = recorder.steps();
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(
        steps.back(), (testsupport::DiskStepRecorder::Step{platform::fs::DiskStep::FolderFlushed, folder.string()}))
        << testsupport::describe(steps);
}
