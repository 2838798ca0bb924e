#include "terminal-manager/polling/LinkTest.h"

#include <charconv>
#include <cstdlib>

#include "platform/text/Gbk.h"
#include "terminal-manager/link/FrameCodec.h"
#include "terminal-manager/link/TraceSink.h"
#include "terminal-manager/polling/TestGrid.h"

namespace tavrin {

namespace {

constexpr unsigned char kTestType = kTypeTest;
constexpr int kTestCountingBytes = 52;

unsigned char byteAt(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

// Digits with at most one decimal point, blanks around them ignored.
std::optional<double> numericValue(std::string_view text)
{
    text = platform::text::trimBlanks(text);
    if (text.empty())
        return std::nullopt;
    int points = 0;
    int digits = 0;
    for (char c : text) {
        if (c == '.')
            ++points;
        else if (c >= '0' && c <= '9')
            ++digits;
        else
            return std::nullopt;
    }
    if (points > 1 || digits == 0)
        return std::nullopt;
    return std::strtod(std::string(text).c_str(), nullptr);
}

long long cellNumber(const ITestGrid& grid, int row, int column)
{
    auto text = grid.cell(row, column);
    if (!text)
        return 0;
    long long value = 0;
    std::string_view s = platform::text::trimBlanks(*text);
    std::from_chars(s.data(), s.data() + s.size(), value);
    return value;
}

void addToCell(ITestGrid& grid, int row, int column)
{
    grid.setCell(row, column, std::to_string(cellNumber(grid, row, column) + 1));
}

} // namespace

int NextTestSeq(int testSeq) { return (testSeq % 254) + 1; }

std::string BuildTestFrame(unsigned char terminal, int testSeq)
{
    std::string headAndData;
    headAndData.push_back('\x00');
    headAndData.push_back(static_cast<char>(terminal));
    headAndData.push_back(static_cast<char>(255 - terminal));
    headAndData.push_back(static_cast<char>(kTestType));
    headAndData.push_back(static_cast<char>(255 - kTestType));
    headAndData.push_back(static_cast<char>(testSeq));
    for (int i = 1; i <= kTestCountingBytes; ++i)
        headAndData.push_back(static_cast<char>(i));
    return CompleteFrame(headAndData);
}

bool CheckTestEcho(std::string_view answer, unsigned char terminal, int testSeq)
{
    if (answer.size() < 9)
        return false;
    const unsigned char head[6] = {0x00, terminal, static_cast<unsigned char>(255 - terminal), kTestType, 0xAA, 0x35};
    for (std::size_t i = 0; i < 6; ++i)
        if (byteAt(answer, i) != head[i])
            return false;
    // Positions count from 1: bytes 8 .. size-2 are the counting bytes, size-1 the check.
    long sum = testSeq;
    for (std::size_t pos = 8; pos + 1 < answer.size(); ++pos) {
        if (byteAt(answer, pos - 1) != static_cast<unsigned char>(pos - 7))
            return false;
        sum += byteAt(answer, pos - 1);
    }
    if (byteAt(answer, answer.size() - 2) != static_cast<unsigned char>((sum % 128) + 1))
        return false;
    return byteAt(answer, answer.size() - 1) == 0xFF;
}

int EvaluateTestAnswer(unsigned char terminal, std::string_view answer, int testSeq)
{
    if (answer.empty()) {
        TraceReceived(answer, TraceMemo.load(), "Rx");
        return TestNoAnswer;
    }
    if (answer.size() > 10) {
        TraceReceived(answer, TraceMemo.load(), "Rx");
        return CheckTestEcho(answer, terminal, testSeq) ? TestEchoCorrect : TestLongAnswerWrong;
    }
    std::uint8_t type = kTypeIdle;
    std::string payload;
    bool accepted = ParseFrame(terminal, answer, "Rx", type, payload);
    return accepted ? TestShortValidFrame : TestShortAnswerInvalid;
}

std::string PercentText(long long part, long long whole)
{
    if (whole <= 0)
        return "0%";
    long long hundredths = part * 10000 / whole;
    std::string text = std::to_string(hundredths / 100);
    long long fraction = hundredths % 100;
    if (fraction != 0) {
        text += '.';
        text += static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0)
            text += static_cast<char>('0' + fraction % 10);
    }
    return text + "%";
}

int FindGridRow(const ITestGrid& grid, int terminal)
{
    for (int row = 1; row < grid.rowCount(); ++row) {
        auto text = grid.cell(row, 0);
        if (!text)
            continue;
        auto value = numericValue(*text);
        if (value && *value == terminal)
            return row;
    }
    return 0;
}

void UpdateTestStats(int terminal, int code, ITestGrid& grid)
{
    int row = FindGridRow(grid, terminal);
    if (row == 0)
        return;
    addToCell(grid, row, 1);
    addToCell(grid, row, 4);
    if (code == TestShortValidFrame || code == TestShortAnswerInvalid)
        addToCell(grid, row, 2);
    if (code == TestLongAnswerWrong || code == TestShortAnswerInvalid)
        addToCell(grid, row, 5);
    if (code == TestNoAnswer)
        addToCell(grid, row, 6);
    grid.setCell(row, 3, PercentText(cellNumber(grid, row, 2), cellNumber(grid, row, 1)));
    grid.setCell(row, 7, PercentText(cellNumber(grid, row, 5) + cellNumber(grid, row, 6), cellNumber(grid, row, 4)));
}

} // namespace tavrin
