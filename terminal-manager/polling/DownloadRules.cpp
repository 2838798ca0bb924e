#include "terminal-manager/polling/DownloadRules.h"

#include <array>

#include "platform/text/Gbk.h"
#include "terminal-manager/link/AssertLog.h"
#include "terminal-manager/link/FrameCodec.h"
#include "terminal-manager/link/LinkRecords.h"
#include "terminal-manager/link/TraceSink.h"
#include "terminal-manager/polling/LinkTest.h"
#include "terminal-manager/polling/TestGrid.h"

namespace tavrin {
namespace {

constexpr const char* kUnit = "MenuDownload";

char byteChar(unsigned value) { return static_cast<char>(static_cast<unsigned char>(value)); }

std::string gbk(const char* utf8) { return platform::text::utf8ToGbk(utf8); }

} // namespace

std::optional<DownloadCategory> FindDownloadCategory(int index)
{
    static constexpr std::array<DownloadCategory, 10> categories{{
        {2, 3, 107, 10000},
        {3, 4, 12, 500},
        {4, 5, 14, 500},
        {5, 6, 22, 500},
        {6, 7, 32, 1500},
        {7, 8, 22, 500},
        {8, 9, 29, 1500},
        {9, 10, 23, 2000},
        {10, 11, 22, 500},
        {11, 12, 22, 500},
    }};
    if (index < kFirstDownloadCategory || index > kLastDownloadCategory)
        return std::nullopt;
    return categories[static_cast<std::size_t>(index - kFirstDownloadCategory)];
}

std::string TwoByteCount(int n)
{
    return {byteChar(static_cast<unsigned>(n % 200 + 1)), byteChar(static_cast<unsigned>(n / 200 + 1))};
}

std::string RecordText(std::string_view line, std::size_t width)
{
    std::string text(line.substr(0, platform::text::characterBoundary(line, width)));
    bool framing = false;
    for (char& c : text) {
        if (c == '\x00' || c == '\xFF') {
            c = ' ';
            framing = true;
        }
    }
    if (framing)
        AssertLog("record text holds a frame byte, sent as a blank: " + TraceHexLine(line, ""), kUnit, 1);
    text.resize(width, ' ');
    return text;
}

std::string BuildRecordFrame(int index, int count, int record, std::string_view line)
{
    std::optional<DownloadCategory> category = FindDownloadCategory(index);
    if (!category)
        return {};
    std::string data = TwoByteCount(count) + TwoByteCount(record) + RecordText(line, category->width);
    std::string frame{'\x00', byteChar(kAllTerminals), '\x01', byteChar(category->frameType),
        byteChar(255u - category->frameType), byteChar(static_cast<unsigned>(data.size()))};
    frame += data;
    frame += byteChar(CheckByte(data));
    frame += '\xFF';
    return frame;
}

int EvaluateAnswer(std::uint8_t terminal, std::string_view answer)
{
    if (answer.empty()) {
        TraceReceived(answer, TraceMemo.load(), "Rx");
        return AnswerMissing;
    }
    std::uint8_t type = kTypeIdle;
    std::string payload;
    if (!ParseFrame(terminal, answer, "Rx", type, payload) || type == kTypeIdle)
        return AnswerInvalid;
    if (type == kTypeNak || type == kTypeFlashError)
        return AnswerRefused;
    return AnswerHasRecord;
}

std::string DownloadStateText(bool running, bool good, int state, int record, int count)
{
    if (!running)
        return gbk("用户终止");
    if (state == kDownloadStateNotice)
        return good ? gbk("正准备下载") : gbk("正在搜索中...");
    if (state == kDownloadStateFinal || !good)
        return good ? gbk("下载成功!") : gbk("下载失败!");
    const std::string& name = state >= 0 && state < static_cast<int>(CategoryNames().size())
        ? CategoryNames()[static_cast<std::size_t>(state)]
        : std::string();
    return gbk("正在下载...") + std::string(10, ' ') + name + gbk("数据  ") + std::to_string(record) + "/"
        + std::to_string(count);
}

void WriteDownloadState(ITestGrid& grid, int terminal, const std::string& text)
{
    int row = FindGridRow(grid, terminal);
    if (row > 0)
        grid.setCell(row, 1, text);
}

} // namespace tavrin
