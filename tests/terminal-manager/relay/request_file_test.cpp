// The request file as the host reads it: the type table's rules, the field split,
// the order record's time, and the exact bytes of T<n>.Txt per request type (the
// golden files in tests/data/request-files).

#include <algorithm>
#include <cstdlib>
#include <set>

#include "terminal-manager/link/FrameCodec.h"
#include "terminal-manager/link/RequestTypes.h"
#include "terminal-manager/relay/RequestFile.h"
#include "tests/terminal-manager/relay/RelayHarness.h"

using namespace relay_test;
using tavrin::TIntArr;

namespace {

// The request types the host's table names; every other type is unknown to it.
const std::set<int> kTableTypes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,
    24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 39, 40, 85, 254};

// One payload for every type: distinct bytes, so the expected file shows where each
// field of the type's widths is cut. Long enough for the widest type (103 bytes).
std::string goldenPayload()
{
    std::string payload;
    const std::string cycle = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    while (payload.size() < 124)
        payload += cycle;
    return payload.substr(0, 124);
}

std::string goldenPath(int type)
{
    return std::string(FOH_TEST_DATA_DIR) + "/request-files/T" + std::to_string(type) + ".Txt";
}

} // namespace

TEST(RequestTypeTable, PlainAndFixedTablesAgreeBesideTheOrder)
{
    for (int type = 0; type < 256; ++type) {
        TIntArr plainWidths{99}, fixedWidths{99};
        std::string plainCode = "old", fixedCode = "old";
        tavrin::PlainCodeForType(static_cast<std::uint8_t>(type), plainWidths, plainCode);
        tavrin::FixedCodeForType(static_cast<std::uint8_t>(type), fixedWidths, fixedCode);
        EXPECT_EQ(plainCode.size(), 4u) << "type " << type;
        EXPECT_EQ(plainCode, fixedCode) << "type " << type;
        if (!kTableTypes.count(type)) {
            EXPECT_EQ(plainCode, "NOFu") << "unlisted type " << type;
            EXPECT_TRUE(plainWidths.empty() && fixedWidths.empty()) << "unlisted type " << type;
        }
        if (type == tavrin::kTypeOrder) {
            // The order of the relay in use carries two more fields: 39 bytes, not 34.
            EXPECT_EQ(plainWidths, (TIntArr{7, 5, 4, 12, 2, 1, 3}));
            ASSERT_EQ(fixedWidths.size(), plainWidths.size() + 2);
            EXPECT_TRUE(std::equal(plainWidths.begin(), plainWidths.end(), fixedWidths.begin()));
            EXPECT_EQ(fixedWidths[7] + fixedWidths[8], 5);
        } else {
            EXPECT_EQ(plainWidths, fixedWidths) << "type " << type;
        }
    }
}

class RequestFileBytes : public RelayFixture { };

// The exact file of each type of the table (and of one type it does not name) for the
// same payload, against tests/data/request-files/T<type>.Txt.
TEST_F(RequestFileBytes, EveryTypeWritesItsGoldenFile)
{
    std::set<int> types = kTableTypes;
    types.insert(38);
    const std::string payload = goldenPayload();
    for (int type : types) {
        auto t = static_cast<std::uint8_t>(type);
        tavrin::RelayRequest request{0, 0, "Com3", "007", payload, t, 7, 0};
        std::string requestLine;
        ASSERT_TRUE(m_relay.WriteRequestFile(request, requestLine)) << "type " << type;
        std::string written = readFile(txt("T3.Txt"));
        if (std::getenv("FOH_UPDATE_GOLDEN"))
            testsupport::writeFile(goldenPath(type), written);
        EXPECT_EQ(written, readFile(goldenPath(type))) << "type " << type << ", " << goldenPath(type);
    }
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
    const std::string recordLine = "0000123 00045 0002 Dish name    01 1 12:30:00 A001 9\r\n";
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
        {"three order records, each with its time", 18, record + record + record, 39,
            "DC   007\r\n" + recordLine + recordLine + recordLine},
        {"order with a last packet length of 0: one record", 18, record, 0, "DC   007\r\n" + recordLine},
        // Records are cut at the length of the last packet's text: two records in it make one
        // cut of both, and only the first one's fields are written.
        {"order of two records in one packet: the second is dropped", 18, record + record, 78,
            "DC   007\r\n" + recordLine},
    };
    for (const Case& c : cases) {
        tavrin::RelayRequest request{0, 0, "Com3", "007", c.payload, c.type, 7, c.recordLength};
        std::string requestLine;
        ASSERT_TRUE(m_relay.WriteRequestFile(request, requestLine)) << c.rule;
        std::string file = readFile(txt("T3.Txt"));
        EXPECT_EQ(file, c.file) << c.rule;
        EXPECT_EQ(requestLine, file.substr(0, file.find("\r\n"))) << c.rule;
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
        std::string line;
        ASSERT_TRUE(m_relay.WriteRequestFile({0, 0, "Com3", "007", c.payload, c.type, 7, 0}, line));
        struct stat st { };
        ASSERT_EQ(::stat(txt("T3.Txt").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.mode) << "type " << int(c.type);
    }
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir / "TXT"), fs::directory_iterator()), 1);
}

// The two places a password must not leak to, over every type a frame can carry: a
// type whose request file is its owner's alone has its text masked in the trace, and
// the other way round; which types these are is pinned with the other type rules.
TEST_F(RequestFileBytes, EveryTypeWrittenOwnerOnlyIsMaskedInTheTraceAndNoOther)
{
    mode_t mask = ::umask(022);
    ::umask(mask);
    const std::string secret = "pass1234";
    const std::string secretHex = "7061737331323334";
    for (int type = 0; type < 256; ++type) {
        auto t = static_cast<std::uint8_t>(type);
        std::string line;
        ASSERT_TRUE(m_relay.WriteRequestFile({0, 0, "Com3", "007", "0000000001A001" + secret, t, 7, 0}, line));
        struct stat st { };
        ASSERT_EQ(::stat(txt("T3.Txt").c_str(), &st), 0);
        const bool ownerOnly = (st.st_mode & 0777) == 0600;
        EXPECT_EQ(st.st_mode & 0777, ownerOnly ? 0600u : (0666u & ~mask)) << "type " << type;
        // The second packet of a request of this type, as the terminal sent it.
        const std::string frame = tavrin::BuildDataFrame(7, t, 2, 2, secret);
        const std::string traced = tavrin::TraceHexLine(frame, "RxCom3");
        ASSERT_NE(traced.find(secretHex), std::string::npos);
        const bool masked = tavrin::ReceivedTraceLine(frame, "RxCom3").find(secretHex) == std::string::npos;
        EXPECT_EQ(masked, ownerOnly) << "type " << type;
        EXPECT_EQ(ownerOnly, tavrin::carriesPassword(type)) << "type " << type;
    }
}
