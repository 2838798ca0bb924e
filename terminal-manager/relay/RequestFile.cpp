#include "terminal-manager/relay/RequestFile.h"

#include <array>
#include <cstdio>

#include "platform/text/Gbk.h"
#include "terminal-manager/link/FrameCodec.h"

namespace tavrin {

namespace {

struct TypeRow {
    int type;
    const char* text; // UTF-8 in the source, GBK on the wire
    TIntArr widths;
};

const std::vector<TypeRow>& typeRows()
{
    static const std::vector<TypeRow> rows = {
        {0, "应答无信息", {}},
        {1, "上一包接受正常无误码", {}},
        {2, "上一包有误码，请求重", {}},
        {3, "请继续发送上一屏(每屏", {}},
        {4, "请继续发送下一屏(每屏", {}},
        {5, "KJ", {}},
        {6, "KXHZ", {}},
        {7, "LBKX", {2}},
        {8, "THKX", {4}},
        {9, "YDHZ", {}},
        {10, "THYD", {4}},
        {11, "KHKH", {10}},
        {12, "PYKH", {10}},
        {13, "KT", {4, 2, 5}},
        {14, "HT", {7, 7}},
        {15, "BT", {7, 7}},
        {16, "CT", {7}},
        {17, "XGTT", {7, 2, 5}},
        {18, "DC", {7, 5, 4, 12, 2, 1, 3}},
        {19, "GT", {7, 5}},
        {20, "JC", {7, 5, 4, 14, 4, 4, 1, 12}},
        {21, "TC", {7, 10, 8, 4, 10}},
        {22, "ZZCC", {7}},
        {23, "ZZHC", {7}},
        {24, "CPCC", {7, 5}},
        {25, "CPHC", {7, 5}},
        {26, "ZDCX", {7}},
        {27, "DYJZ", {7, 10, 10}},
        {28, "DX", {3, 100}},
        {29, "DL", {10, 4, 8}},
        {30, "XGMM", {8, 8}},
        {31, "ZLQR", {7, 5, 10, 8}},
        {32, "CPYQ", {7, 10, 12}},
        {33, "FLASH错误无法写入", {}},
        {34, "KHYQ", {7, 12}},
        {35, "通知下载数据的点菜机", {}},
        {36, "DYDC", {7}},
        {37, "ZKMD", {7, 10, 10}},
        {39, "CLCC", {7, 8}},
        {40, "ZSCP", {7, 10, 5}},
        {85, "测试", {}},
        {254, "", {}},
    };
    return rows;
}

struct TypeEntry {
    std::string code;
    TIntArr widths;
};

const std::array<TypeEntry, 256>& plainTable()
{
    static const std::array<TypeEntry, 256> table = [] {
        std::array<TypeEntry, 256> built;
        for (TypeEntry& entry : built)
            entry.code = "NOFu";
        for (const TypeRow& row : typeRows())
            built[static_cast<std::size_t>(row.type)] = {FourByteCode(platform::text::utf8ToGbk(row.text)), row.widths};
        return built;
    }();
    return table;
}

// hh:mm:ss from three bytes that each hold their value + 1.
std::string TimeOfDay(std::string_view timeBytes)
{
    std::string text;
    for (std::size_t i = 0; i < timeBytes.size(); ++i) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%02d", static_cast<unsigned char>(timeBytes[i]) - 1);
        if (i > 0)
            text += ':';
        text += digits;
    }
    return text;
}

} // namespace

std::string FourByteCode(std::string_view text)
{
    std::string code(text.substr(0, 4));
    code.resize(4, ' ');
    return code;
}

void PlainCodeForType(std::uint8_t type, TIntArr& widths, std::string& code)
{
    const TypeEntry& entry = plainTable()[type];
    widths = entry.widths;
    code = entry.code;
}

void FixedCodeForType(std::uint8_t type, TIntArr& widths, std::string& code)
{
    if (type != kTypeOrder) {
        PlainCodeForType(type, widths, code);
        return;
    }
    code = FourByteCode("DC");
    widths = {7, 5, 4, 12, 2, 1, 3, 4, 1};
}

std::string SplitFields(std::string_view payload, const TIntArr& widths)
{
    std::string line;
    std::size_t position = 0;
    for (std::int32_t width : widths) {
        line += ' ';
        if (width <= 0 || position >= payload.size())
            continue;
        line += payload.substr(position, static_cast<std::size_t>(width));
        position += static_cast<std::size_t>(width);
    }
    if (!line.empty())
        line.erase(0, 1);
    return line;
}

std::string PlainOrderRecord(std::string_view line, int recordLength)
{
    if (recordLength < 32 || line.size() < 3)
        return std::string(line);
    return std::string(line.substr(0, line.size() - 3)) + TimeOfDay(line.substr(line.size() - 3));
}

std::string FixedOrderRecord(std::string_view line)
{
    constexpr std::size_t kTimeStart = 37; // line positions 38..40, counted from 1
    if (line.size() < kTimeStart + 3)
        return std::string(line);
    return std::string(line.substr(0, kTimeStart)) + TimeOfDay(line.substr(kTimeStart, 3))
        + std::string(line.substr(kTimeStart + 3));
}

std::string ShortMessagePayload(std::string_view payload)
{
    if (payload.substr(0, kHostReceiver.size()) != kHostReceiver)
        return std::string(payload);
    return std::string(kHostReceiver) + (payload.back() == '\x01' ? "01" : "02");
}

std::vector<std::string> OrderRecords(std::string_view payload, int recordLength)
{
    std::vector<std::string> records;
    // A final packet without text would give a length of 0 and never use up the
    // payload: the rest then goes as one record.
    std::size_t length = recordLength > 0 ? static_cast<std::size_t>(recordLength) : payload.size();
    for (std::size_t position = 0; position < payload.size(); position += length)
        records.emplace_back(payload.substr(position, length));
    return records;
}

std::string PortFileDigit(std::string_view portName)
{
    if (portName.size() <= 3)
        return {};
    return std::string(platform::text::trimBlanks(portName.substr(3, 2)));
}

std::optional<int> PostedPortNumber(std::string_view portName)
{
    if (portName.empty() || portName.back() < '0' || portName.back() > '9')
        return std::nullopt;
    return portName.back() - '0';
}

std::string ListFileBytes(const std::vector<std::string>& lines)
{
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

} // namespace tavrin
