// The request file as the host reads it: the type table, the field split, the
// order record's time, and the exact bytes of T<n>.Txt per request type.

#include <set>

#include "RelayHarness.h"
#include "RequestFile.h"

using namespace relay_test;
using tavrin::TIntArr;

namespace {

struct TypeCase {
    int type;
    std::string code; // exact four bytes
    TIntArr widths;
};

// The host's table of request types, with the codes that are cut from longer GBK
// texts given as their bytes.
std::vector<TypeCase> typeTable()
{
    return {
        {0, bytes("D3A6 B4F0"), {}}, // 应答 of 应答无信息
        {1, bytes("C9CF D2BB"), {}}, // 上一
        {2, bytes("C9CF D2BB"), {}},
        {3, bytes("C7EB BCCC"), {}}, // 请继
        {4, bytes("C7EB BCCC"), {}},
        {5, "KJ  ", {}},
        {6, "KXHZ", {}},
        {7, "LBKX", {2}},
        {8, "THKX", {4}},
        {9, "YDHZ", {}},
        {10, "THYD", {4}},
        {11, "KHKH", {10}},
        {12, "PYKH", {10}},
        {13, "KT  ", {4, 2, 5}},
        {14, "HT  ", {7, 7}},
        {15, "BT  ", {7, 7}},
        {16, "CT  ", {7}},
        {17, "XGTT", {7, 2, 5}},
        {18, "DC  ", {7, 5, 4, 12, 2, 1, 3}},
        {19, "GT  ", {7, 5}},
        {20, "JC  ", {7, 5, 4, 14, 4, 4, 1, 12}},
        {21, "TC  ", {7, 10, 8, 4, 10}},
        {22, "ZZCC", {7}},
        {23, "ZZHC", {7}},
        {24, "CPCC", {7, 5}},
        {25, "CPHC", {7, 5}},
        {26, "ZDCX", {7}},
        {27, "DYJZ", {7, 10, 10}},
        {28, "DX  ", {3, 100}},
        {29, "DL  ", {10, 4, 8}},
        {30, "XGMM", {8, 8}},
        {31, "ZLQR", {7, 5, 10, 8}},
        {32, "CPYQ", {7, 10, 12}},
        {33, "FLAS", {}},
        {34, "KHYQ", {7, 12}},
        {35, bytes("CDA8 D6AA"), {}}, // 通知
        {36, "DYDC", {7}},
        {37, "ZKMD", {7, 10, 10}},
        {39, "CLCC", {7, 8}},
        {40, "ZSCP", {7, 10, 5}},
        {85, bytes("B2E2 CAD4"), {}}, // 测试
        {254, "    ", {}},
    };
}

} // namespace

TEST(RequestTypeTable, EveryTypeOfBothRelays)
{
    std::set<int> listed;
    for (const TypeCase& row : typeTable()) {
        listed.insert(row.type);
        TIntArr widths{99};
        std::string code = "old";
        tavrin::PlainCodeForType(static_cast<std::uint8_t>(row.type), widths, code);
        EXPECT_EQ(code, row.code) << "plain type " << row.type;
        EXPECT_EQ(widths, row.widths) << "plain type " << row.type;
        if (row.type == 18)
            continue;
        tavrin::FixedCodeForType(static_cast<std::uint8_t>(row.type), widths, code);
        EXPECT_EQ(code, row.code) << "relay in use, type " << row.type;
        EXPECT_EQ(widths, row.widths) << "relay in use, type " << row.type;
    }
    for (int type = 0; type < 256; ++type) {
        if (listed.count(type))
            continue;
        TIntArr widths{99};
        std::string code;
        tavrin::FixedCodeForType(static_cast<std::uint8_t>(type), widths, code);
        EXPECT_EQ(code, "NOFu") << "unlisted type " << type;
        EXPECT_TRUE(widths.empty()) << "unlisted type " << type;
    }
    // The order of the relay in use carries two more fields: 39 bytes, not 34.
    TIntArr widths;
    std::string code;
    tavrin::FixedCodeForType(18, widths, code);
    EXPECT_EQ(code, "DC  ");
    EXPECT_EQ(widths, (TIntArr{7, 5, 4, 12, 2, 1, 3, 4, 1}));
}

TEST(SplitFields, CutsByWidthsWithoutPaddingOrTrimming)
{
    struct Case {
        const char* rule;
        std::string payload;
        TIntArr widths;
        std::string line;
    };
    const Case cases[] = {
        {"exact fit", "ABCDEFGHIJK", {4, 2, 5}, "ABCD EF GHIJK"},
        {"short payload leaves short and empty fields", "ABCDE", {4, 2, 5}, "ABCD E "},
        {"empty fields keep their blanks", "AB", {4, 2, 5}, "AB  "},
        {"excess bytes are dropped", "ABCDEFGHIJKLMNOP", {4, 2, 5}, "ABCD EF GHIJK"},
        {"blanks inside fields stay", "  7 A  ", {3, 4}, "  7  A  "},
        {"no widths give an empty line", "ABC", {}, ""},
        {"GBK bytes count one by one", gbk("菜名") + "X", {2, 3}, gbk("菜") + " " + gbk("名") + "X"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tavrin::SplitFields(c.payload, c.widths), c.line) << c.rule;
}

TEST(OrderRecord, TimeBytesBecomeTimeOfDay)
{
    // 39-byte record: 34 bytes of fields, the time bytes 0D 1F 01 (12:30:00) among
    // them at record bytes 32..34, then a 4-byte and a 1-byte field.
    std::string record = "0000123"
                         "00045"
                         "0002"
                         "Dish name   "
                         "01"
                         "1"
        + bytes("0D 1F 01")
        + "A001"
          "9";
    ASSERT_EQ(record.size(), 39u);
    TIntArr widths;
    std::string code;
    tavrin::FixedCodeForType(18, widths, code);
    std::string line = tavrin::FixedOrderRecord(tavrin::SplitFields(record, widths));
    EXPECT_EQ(line, "0000123 00045 0002 Dish name    01 1 12:30:00 A001 9");
    EXPECT_EQ(line.size(), 52u);

    // Too short to hold the time: kept as it is.
    EXPECT_EQ(tavrin::FixedOrderRecord("0000123 00045"), "0000123 00045");

    // The plain relay: the last three bytes, from a record length of 32 on.
    std::string plain = "0000123 00045 0002 Dish name    01 1 " + bytes("0D 1F 01");
    EXPECT_EQ(tavrin::PlainOrderRecord(plain, 34), "0000123 00045 0002 Dish name    01 1 12:30:00");
    EXPECT_EQ(tavrin::PlainOrderRecord(plain, 31), plain);
}

TEST(OrderRecord, RecordsOfTheLastPacketsLength)
{
    EXPECT_EQ(tavrin::OrderRecords("AAAABBBBCC", 4), (std::vector<std::string>{"AAAA", "BBBB", "CC"}));
    // A last packet without text gives length 0: the payload is one record instead
    // of an endless cut.
    EXPECT_EQ(tavrin::OrderRecords("AAAABBBBCC", 0), (std::vector<std::string>{"AAAABBBBCC"}));
    EXPECT_TRUE(tavrin::OrderRecords("", 4).empty());
}

TEST(PortNames, FileDigitAndPostedNumber)
{
    EXPECT_EQ(tavrin::PortFileDigit("Com3"), "3");
    EXPECT_EQ(tavrin::PortFileDigit("Com12"), "12");
    EXPECT_EQ(tavrin::PortFileDigit("Com 4"), "4");
    EXPECT_EQ(tavrin::PortFileDigit("Com"), "");
    EXPECT_EQ(tavrin::PostedPortNumber("Com3"), 3);
    EXPECT_EQ(tavrin::PostedPortNumber("Com12"), 2);
    EXPECT_EQ(tavrin::PostedPortNumber("ComX"), std::nullopt);
    EXPECT_EQ(tavrin::PostedPortNumber(""), std::nullopt);
}

class RequestFileBytes : public RelayFixture { };

TEST_F(RequestFileBytes, ExactFileOfEachRequestType)
{
    std::string record = "0000123"
                         "00045"
                         "0002"
                         "Dish name   "
                         "01"
                         "1"
        + bytes("0D 1F 01")
        + "A001"
          "9";
    struct Case {
        const char* rule;
        std::uint8_t type;
        std::string payload;
        int recordLength;
        std::string file;
    };
    const std::vector<Case> cases = {
        {"power-on without payload: the code line alone", 5, "", 0, "KJ   007\r\n"},
        {"type without widths but with payload: one empty line", 6, "xyz", 3, "KXHZ 007\r\n\r\n"},
        {"short payload: short and empty trailing fields", 13, "12", 2, "KT   007\r\n12  \r\n"},
        {"long payload loses its excess", 13, "ABCDEFGHIJKLMNOP", 16, "KT   007\r\nABCD EF GHIJK\r\n"},
        {"short message to the host ending in 01", 28, "200" + gbk("你好") + "\x01", 8, "DX   007\r\n200 01\r\n"},
        {"short message to the host ending otherwise", 28, "200" + gbk("你好"), 7, "DX   007\r\n200 02\r\n"},
        {"short message to another terminal", 28, "015" + gbk("上菜"), 7, "DX   007\r\n015 " + gbk("上菜") + "\r\n"},
        {"log-in", 29, "0000000001A001pass1234", 22, "DL   007\r\n0000000001 A001 pass1234\r\n"},
        {"password change", 30, "old12345new12345", 16, "XGMM 007\r\nold12345 new12345\r\n"},
        {"checkout with a GBK field", 20,
            "0000123"
            "00045"
            "0002"
                + gbk("清蒸鲈鱼")
                + "      "
                  "0001"
                  "0002"
                  "1"
                  "ABCDEFGHIJKL",
            51, "JC   007\r\n0000123 00045 0002 " + gbk("清蒸鲈鱼") + "       0001 0002 1 ABCDEFGHIJKL\r\n"},
        {"flash error: the first four bytes of its text", 33, "", 0, "FLAS 007\r\n"},
        {"type 254: four blanks", 254, "", 0, "     007\r\n"},
        {"unknown type", 38, "abc", 3, "NOFu 007\r\n\r\n"},
        // Order files are filled in below from the record line.
        {"three order records, each with its time", 18, record + record + record, 39, ""},
        {"order with a last packet length of 0: one record", 18, record, 0, ""},
    };
    std::string recordLine = "0000123 00045 0002 Dish name    01 1 12:30:00 A001 9\r\n";
    for (Case c : cases) {
        if (c.type == 18)
            c.file = "DC   007\r\n" + (c.recordLength ? recordLine + recordLine + recordLine : recordLine);
        completeRequest(c.type, c.payload);
        terminal0().RecordLength = c.recordLength;
        tavrin::RelayRequest request{0, 0, "Com3", "007", c.payload, c.type, 7, c.recordLength};
        std::string requestLine;
        ASSERT_TRUE(m_relay.WriteRequestFile(request, requestLine)) << c.rule;
        std::string file = readFile(txt("T3.Txt"));
        EXPECT_EQ(file, c.file) << c.rule;
        EXPECT_EQ(requestLine, file.substr(0, file.find("\r\n"))) << c.rule;
        EXPECT_EQ(terminal0().RequestLine, requestLine) << c.rule;
    }
}

TEST_F(RequestFileBytes, RequestsWithPasswordsAreTheOwnersAlone)
{
    struct Case {
        std::uint8_t type;
        std::string payload;
        unsigned mode;
    };
    mode_t mask = ::umask(022);
    ::umask(mask);
    const Case cases[]
        = {{29, "0000000001A001pass1234", 0600}, {30, "old12345new12345", 0600}, {14, "0000001", 0666 & ~mask}};
    for (const Case& c : cases) {
        completeRequest(c.type, c.payload);
        std::string line;
        ASSERT_TRUE(m_relay.WriteRequestFile({0, 0, "Com3", "007", c.payload, c.type, 7, 0}, line));
        struct stat st { };
        ASSERT_EQ(::stat(txt("T3.Txt").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.mode) << "type " << int(c.type);
    }
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir / "TXT"), fs::directory_iterator()), 1);
}
