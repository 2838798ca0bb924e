#include "platform/text/Gbk.h"
#include "terminal-manager/app/DesktopHelpers.h"
#include "terminal-manager/app/NumberText.h"
#include "terminal-manager/app/TrayIconRecord.h"
#include "terminal-manager/app/TreeNode.h"
#include "terminal-manager/link/MessageSink.h"
#include "terminal-manager/link/ProgramLocation.h"
#include "terminal-manager/relay/TxtLists.h"

#include "tests/support/TempFolder.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace tavrin;
using platform::text::utf8ToGbk;

TEST(NumberText, IsNumberText)
{
    struct Case {
        const char* text;
        bool number;
    } cases[] = {{" 12.5 ", true}, {"007", true}, {".", true}, {"5.", true}, {".5", true}, {"1.2.3", false},
        {"-5", false}, {"+5", false}, {"1e5", false}, {"", false}, {"   ", false}, {"12 3", false}, {"1,5", false},
        {"abc", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsNumberText(c.text), c.number) << '"' << c.text << '"';
}

TEST(NumberText, NormalizeNumberShortestGeneralForm)
{
    struct Case {
        const char* rule;
        std::string text;
        const char* normal;
    } cases[] = {
        {"leading zeros go", "007", "7"},
        {"trailing zeros go", "1.50", "1.5"},
        {"trailing point goes", "5.", "5"},
        {"leading point", ".5", "0.5"},
        {"blanks around", "  12.5 ", "12.5"},
        {"lone point fails conversion", ".", "0"},
        {"letters", "abc", "0"},
        {"sign", "-3", "0"},
        {"zero", "000.000", "0"},
        {"15 integer digits stay fixed", "123456789012345", "123456789012345"},
        {"16 integer digits: exponent form", "1234567890123456", "1.23456789012346E15"},
        {"a round 16-digit value", "1000000000000000", "1E15"},
        {"rounding up to 16 digits", "999999999999999.9", "1E15"},
        {"15 significant digits kept", "1.23456789012345", "1.23456789012345"},
        {"16th digit rounds", "1.234567890123456", "1.23456789012346"},
        {"fraction beyond 15 digits", "123456789.123456789", "123456789.123457"},
        {"0.00001 stays fixed", "0.00001", "0.00001"},
        {"below 0.00001: exponent form", "0.000001", "1E-6"},
        {"above 0.00001 with digits", "0.0000123", "0.0000123"},
        {"just below the threshold", "0.0000099", "9.9E-6"},
        {"huge value", std::string(400, '9'), "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormalizeNumber(c.text), c.normal) << c.rule;
    EXPECT_EQ(NormalizeNumber(std::string(308, '9')), "1E308");
}

TEST(NumberText, PadNumber)
{
    struct Case {
        const char* text;
        int width;
        const char* padded;
    } cases[] = {{"7", 2, "07"}, {"12345", 0, "0012345"}, {"123", 0, "0123"}, {"123", 2, "123"}, {" 42 ", 5, "00042"},
        {"", 3, ""}, {"   ", 3, ""}, {"12345678", 0, "12345678"}, {"1234", 0, "1234"}};
    for (const Case& c : cases)
        EXPECT_EQ(PadNumber(c.text, c.width), c.padded) << '"' << c.text << "\" " << c.width;
}

TEST(NumberText, QuickSortInts)
{
    std::vector<std::int32_t> values{5, -1, 9, 3, 3, 0, 42, -7, 8};
    QuickSortInts(values, 0, static_cast<int>(values.size()) - 1);
    EXPECT_EQ(values, (std::vector<std::int32_t>{-7, -1, 0, 3, 3, 5, 8, 9, 42}));
    std::vector<std::int32_t> part{9, 8, 7, 6, 5};
    QuickSortInts(part, 1, 3);
    EXPECT_EQ(part, (std::vector<std::int32_t>{9, 6, 7, 8, 5}));
    QuickSortInts(part, 2, 2);
    QuickSortInts(part, 3, 9); // a range beyond the array is left alone
    EXPECT_EQ(part, (std::vector<std::int32_t>{9, 6, 7, 8, 5}));
}

class TxtListsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setProgramPath(m_folder / "tavrin");
        InitTxtFolder();
    }
    void TearDown() override
    {
        TxtFolder.clear();
        setProgramPath("");
    }
    testsupport::TempFolder m_folder;
};

TEST_F(TxtListsTest, SaveCreatesTheFolderAndLoadReadsEveryLineEnd)
{
    EXPECT_EQ(TxtFolder, m_folder / "TXT/");
    const std::vector<std::string> lines{utf8ToGbk("001 一号机"), "", "003"};
    ASSERT_TRUE(SaveTxtList("基站", lines));
    EXPECT_EQ(testsupport::readFile(m_folder / "TXT/基站.Txt"), lines[0] + "\r\n\r\n003\r\n");

    std::vector<std::string> loaded{"old"};
    ASSERT_TRUE(LoadTxtList("基站", loaded));
    EXPECT_EQ(loaded, lines);

    std::ofstream(m_folder / "TXT/mixed.Txt", std::ios::binary) << "a\rb\nc\r\nd";
    ASSERT_TRUE(LoadTxtList("mixed", loaded));
    EXPECT_EQ(loaded, (std::vector<std::string>{"a", "b", "c", "d"}));

    loaded = {"kept before"};
    EXPECT_FALSE(LoadTxtList("missing", loaded));
    EXPECT_TRUE(loaded.empty());
}

TEST_F(TxtListsTest, FolderThatCannotBeCreatedIsAnError)
{
    std::ofstream(m_folder / "TXT") << "a file where the folder should be";
    std::vector<std::string> lines;
    try {
        LoadTxtList("DL", lines);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create " + (m_folder / "TXT/"));
    }
    EXPECT_THROW(SaveTxtList("DL", lines), std::runtime_error);
}

TEST_F(TxtListsTest, WriteTextFile)
{
    const std::string path = m_folder / "T3.Txt";
    std::ofstream(path) << "an older and longer request";
    WriteTextFile(path, "DC|001");
    EXPECT_EQ(testsupport::readFile(path), "DC|001\r\n");
    try {
        WriteTextFile(m_folder / "no/such/T3.Txt", "x");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot Create " + (m_folder / "no/such/T3.Txt"));
    }
}

TEST(DesktopHelpers, PrinterNamesAreReducedBeforeOn)
{
    std::vector<std::string> entries{"Kitchen on LPT1:", "  Bar  on USB001", "Plain printer ", "Ion onward"};
    EXPECT_EQ(
        ReducePrinterNames(entries), (std::vector<std::string>{"Kitchen", "Bar", "Plain printer ", "Ion onward"}));
    std::vector<std::string> names{"stale"};
    GetPrinterNames(names); // whatever is installed here; never the stale entry
    for (const std::string& name : names)
        EXPECT_NE(name, "stale");
}

TEST(DesktopHelpers, ComputerNameIsAtMost15Characters)
{
    std::string name = LocalComputerName();
    EXPECT_FALSE(name.empty());
    EXPECT_LE(name.size(), 15u);
}

namespace {
struct Messages : MessageSink {
    void messageBox(std::string_view text, std::string_view) override { shown.emplace_back(text); }
    void showMessage(std::string_view text) override { shown.emplace_back(text); }
    std::vector<std::string> shown;
};
} // namespace

TEST(DesktopHelpers, AutoRunIsAnAutostartEntry)
{
    testsupport::TempFolder folder;
    ::setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
    Messages messages;
    setMessageSink(&messages);

    const std::string title = utf8ToGbk("点菜宝");
    SetAutoRun(title, "/opt/foh/bin/tav rin");
    const std::string entry = folder / "autostart/点菜宝.desktop";
    EXPECT_EQ(testsupport::readFile(entry),
        "[Desktop Entry]\nType=Application\nName=点菜宝\n"
        "Exec=\"/opt/foh/bin/tav rin\"\nX-GNOME-Autostart-enabled=true\n");
    EXPECT_TRUE(messages.shown.empty());
    RemoveAutoRun(title);
    EXPECT_FALSE(std::filesystem::exists(entry));
    RemoveAutoRun(title); // nothing to remove: silent

    SetAutoRun("../escape", "/bin/true");
    SetAutoRun(title, "/bin/true\nExec=/bin/evil");
    EXPECT_EQ(messages.shown, (std::vector<std::string>{utf8ToGbk("执行失败!"), utf8ToGbk("执行失败!")}));
    EXPECT_FALSE(std::filesystem::exists(folder / "escape.desktop"));
    setMessageSink(nullptr);
    ::unsetenv("XDG_CONFIG_HOME");
}

TEST(TrayIconAndTree, RecordsForTheGui)
{
    TrayIconRecord record;
    const std::string tip = std::string(62, 'a') + utf8ToGbk("菜"); // the character would end at byte 64
    AddTrayIcon(record, 1234, tip);
    EXPECT_EQ(record.ownerWindow, 1234);
    EXPECT_EQ(record.callbackMessage, 0x401u);
    EXPECT_EQ(record.tip, std::string(62, 'a'));
    AddTrayIcon(record, 1234, "tavrin");
    EXPECT_EQ(record.tip, "tavrin");

    TreeNode root;
    std::string data = "COM1";
    TreeNode* port = AddTreeNode(root, "Com1", data);
    data = "changed";
    TreeNode* terminal = AddTreeNode(*port, "001", "1");
    EXPECT_EQ(port->Data, "COM1"); // the node owns its copy
    EXPECT_EQ(terminal->Parent, port);
    ASSERT_EQ(root.Children.size(), 1u);
    EXPECT_EQ(root.Children[0]->Children[0]->Caption, "001");
}
