// The host's files as the relay reads them: the station and terminal lists into
// the port table (broken lines included), the restaurant's name, the category
// files, broken answer and list files as the host may leave them (tests/data/
// host-files), and the trace that never shows a password.

#include "terminal-manager/relay/AnswerFile.h"
#include "terminal-manager/relay/HostLists.h"
#include "tests/terminal-manager/relay/RelayHarness.h"

using namespace relay_test;

namespace {

class HostFiles : public RelayFixture {
protected:
    // A file of tests/data/host-files, byte for byte, as the host's TXT/<name>.Txt.
    void placeDataFile(const std::string& dataFile, const std::string& name)
    {
        fs::copy_file(std::string(FOH_TEST_DATA_DIR) + "/host-files/" + dataFile, txt(name + ".Txt"),
            fs::copy_options::overwrite_existing);
    }

    // Host files are GBK inside, UTF-8 by name.
    void writeList(const std::string& name, const std::string& utf8Lines)
    {
        writeFile(txt(name + ".Txt"), platform::text::utf8ToGbk(utf8Lines));
    }

    static std::vector<std::string> numbersOf(const tavrin::TerminalTable::PortRecordCopy& port)
    {
        std::vector<std::string> numbers;
        for (const tavrin::TDcjXx& terminal : port.Terminals)
            numbers.push_back(terminal.No);
        return numbers;
    }
};

} // namespace

TEST(HostListLines, FieldsAtBothEnds)
{
    EXPECT_EQ(tavrin::StationNumber(gbk("1主机Com2")), "1");
    EXPECT_EQ(tavrin::StationPortName(gbk("1主机Com2")), "Com2");
    // The last four bytes, then trimmed: trailing blanks cost the name its start.
    EXPECT_EQ(tavrin::StationPortName("2 Com4 "), "om4");
    EXPECT_EQ(tavrin::StationPortName("Co3"), "Co3");
    EXPECT_EQ(tavrin::StationNumber(" 1 Com1"), "");
    EXPECT_EQ(tavrin::TerminalNumberText(gbk("012 大厅 1")), "012");
    EXPECT_EQ(tavrin::TerminalStation(gbk("012 大厅 1")), "1");
    EXPECT_EQ(tavrin::TerminalStation("012 1 "), "");
}

TEST_F(HostFiles, StationsAndTerminalsMakeThePortTable)
{
    writeList("基站", "1主机Com2\r\n\r\n2 分机 com5\r\na 楼上 Com7\r\n");
    writeList("点菜机",
        "012 大厅 1\r\n"
        "003 包房 2\r\n"
        "007 包房 1\r\n"
        "255 too high 1\r\n"
        "000 zero 1\r\n"
        "x1  no number 2\r\n"
        "\r\n"
        "020 no station 9\r\n"
        "030 upper A\r\n"
        "040 trailing blank 1 \r\n"
        "7\r\n");
    m_relay.LoadStationsAndTerminals(m_table);
    ASSERT_EQ(ports().size(), 3u);
    EXPECT_EQ(ports()[0].PortName, "Com2");
    EXPECT_EQ(numbersOf(ports()[0]), (std::vector<std::string>{"012", "007"}));
    EXPECT_EQ(ports()[1].PortName, "com5");
    EXPECT_EQ(numbersOf(ports()[1]), (std::vector<std::string>{"003"}));
    EXPECT_EQ(ports()[2].PortName, "Com7");
    EXPECT_EQ(numbersOf(ports()[2]), (std::vector<std::string>{"030"})); // station "a" is "A"
    for (const tavrin::TerminalTable::PortRecordCopy& port : ports()) {
        EXPECT_EQ(port.TerminalIndex, 0);
        for (const tavrin::TDcjXx& terminal : port.Terminals)
            EXPECT_EQ(terminal.LoginState, '0');
    }
    // A number a frame cannot carry is left out and recorded; "7" stands alone as
    // the number and the station of its line, and there is no station 7.
    EXPECT_NE(logText().find("terminal list lines 4 '255', 5 '000', 6 'x1 ' skipped"), std::string::npos) << logText();
}

TEST_F(HostFiles, UnreadableListLeavesThePortTable)
{
    tavrin::TMComDcj kept;
    kept.PortName = "Com1";
    m_table.ReplacePorts({kept});
    writeList("点菜机", "001 1\r\n");
    m_relay.LoadStationsAndTerminals(m_table);
    ASSERT_EQ(ports().size(), 1u);
    EXPECT_EQ(ports()[0].PortName, "Com1");

    fs::remove(txt("点菜机.Txt"));
    writeList("基站", "1 Com2\r\n");
    m_relay.LoadStationsAndTerminals(m_table);
    EXPECT_EQ(ports()[0].PortName, "Com1");
}

TEST_F(HostFiles, RestaurantNameAndTime)
{
    std::string name = "old";
    platform::clock::LocalDateTime now;
    EXPECT_FALSE(m_relay.ReadHotelName(name, now));
    writeList("酒店名称", "");
    EXPECT_FALSE(m_relay.ReadHotelName(name, now));
    EXPECT_EQ(name, "old");

    writeList("酒店名称", "金沙酒店\r\nsecond line\r\n");
    m_clock.setLocal({2026, 12, 16, 9, 30, 5, 0, 3});
    ASSERT_TRUE(m_relay.ReadHotelName(name, now));
    EXPECT_EQ(name, gbk("金沙酒店"));
    EXPECT_EQ(now.hour, 9);
    EXPECT_EQ(now.dayOfWeek, 3);
}

TEST_F(HostFiles, CategoryFilesByIndex)
{
    writeList("菜品表", "a\r\nb\r\nc\r\n");
    writeList("短信息表", "only\r\n");
    EXPECT_EQ(m_relay.CountCategoryRecords(2), 3);
    std::string line;
    m_relay.GetListLine(3, line);
    EXPECT_EQ(line, "c");
    m_relay.GetListLine(5, line);
    EXPECT_EQ(line, "c"); // no fifth line: unchanged
    m_relay.GetListLine(0, line);
    EXPECT_EQ(line, "c");
    EXPECT_EQ(m_relay.CountCategoryRecords(11), 1);
    EXPECT_EQ(m_relay.CountCategoryRecords(3), 0); // missing file
    EXPECT_EQ(m_relay.CountCategoryRecords(12), 0);
    std::string untouched = "u";
    m_relay.GetListLine(1, untouched);
    EXPECT_EQ(untouched, "u");
}

// An answer is taken when its first line is the request line; its lines end with
// CR LF, a lone CR or a lone LF, the last one also at the end of the file; frame
// delimiters become blanks. An answer not taken is waited for until the time limit.
TEST_F(HostFiles, BrokenAnswerFilesFromTheDataFolder)
{
    struct Case {
        const char* file;
        bool taken;
        std::vector<std::string> rows; // when taken: one per line from line 2 on
    };
    const Case cases[] = {
        {"answer-lf-only.Txt", true, {gbk("换台成功"), "Table 12"}},
        {"answer-cr-only.Txt", true, {gbk("换台成功")}},
        {"answer-no-final-break.Txt", true, {gbk("换台成功")}},
        {"answer-blank-lines.Txt", true, {"", gbk("第二行"), ""}},
        {"answer-frame-bytes.Txt", true, {"A B C"}},
        {"answer-lower-case.Txt", true, {gbk("换台成功")}},
        {"answer-first-line-only.Txt", true, {tavrin::BusyText()}},
        {"answer-empty.Txt", false, {}},
        {"answer-other-terminal.Txt", false, {}},
        {"answer-padded-request-line.Txt", false, {}},
    };
    for (const Case& c : cases) {
        completeRequest(14, "0000001");
        m_link.rows.clear();
        m_link.texts.clear();
        m_host.onPost = [&](const Post& post) {
            placeDataFile(c.file, "R3");
            m_queue.post({tavrin::WM_HOSTCMD, 0, post.lParam});
        };
        const double start = m_clock.nowMs();
        relayRequest();
        const double waited = m_clock.nowMs() - start;
        if (c.taken) {
            EXPECT_LT(waited, 1.0) << c.file;
            std::vector<std::string> rows;
            for (const tavrin::TTwoFlds& row : m_link.rows)
                rows.push_back(row.Text);
            EXPECT_EQ(rows, c.rows) << c.file;
            EXPECT_TRUE(m_link.texts.empty()) << c.file;
        } else {
            EXPECT_DOUBLE_EQ(waited, 20000.0) << c.file;
            EXPECT_TRUE(m_link.rows.empty()) << c.file;
            EXPECT_EQ(m_link.texts, std::vector<std::string>{tavrin::BusyText()}) << c.file;
        }
    }
    EXPECT_NE(logText().find("R3.Txt: 2 bytes 0x00 or 0xFF read as blanks"), std::string::npos) << logText();
}

TEST_F(HostFiles, BrokenListFilesFromTheDataFolder)
{
    // Lone LF line ends and no break after the last line.
    placeDataFile("stations-lf-no-final-break.Txt", "基站");
    placeDataFile("terminals-lf-no-final-break.Txt", "点菜机");
    m_relay.LoadStationsAndTerminals(m_table);
    ASSERT_EQ(ports().size(), 2u);
    EXPECT_EQ(ports()[0].PortName, "Com2");
    EXPECT_EQ(numbersOf(ports()[0]), (std::vector<std::string>{"012"}));
    EXPECT_EQ(ports()[1].PortName, "com5");
    EXPECT_EQ(numbersOf(ports()[1]), (std::vector<std::string>{"003"}));

    // A 0x00 inside a number makes its line unusable; a 0xFF after the station is a
    // trailing blank, which costs the line its station.
    placeDataFile("stations-lf-no-final-break.Txt", "基站");
    placeDataFile("terminals-frame-bytes.Txt", "点菜机");
    m_relay.LoadStationsAndTerminals(m_table);
    ASSERT_EQ(ports().size(), 2u);
    EXPECT_EQ(numbersOf(ports()[0]), (std::vector<std::string>{"012"}));
    EXPECT_TRUE(ports()[1].Terminals.empty());

    // An empty station list is a restaurant without base stations.
    placeDataFile("stations-empty.Txt", "基站");
    m_relay.LoadStationsAndTerminals(m_table);
    EXPECT_TRUE(ports().empty());
}
