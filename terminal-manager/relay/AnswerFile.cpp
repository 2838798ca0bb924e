#include "terminal-manager/relay/AnswerFile.h"

#include "platform/text/Gbk.h"
#include "terminal-manager/link/FrameCodec.h"
#include "terminal-manager/polling/ReplyLayout.h"

namespace tavrin {

const std::string& BusyText()
{
    static const std::string text = platform::text::utf8ToGbk("系统繁忙,请稍后重试!");
    return text;
}

bool AnswersRequest(const std::vector<std::string>& lines, std::string_view requestLine)
{
    return !lines.empty() && platform::text::equalsIgnoringAsciiCase(lines.front(), requestLine);
}

ListLimit AnswerFileLimit()
{
    constexpr std::size_t replyBytes = kMaxReplyPackets * kPacketTextBytes;
    // Longer than any request line, which the first line must equal.
    constexpr std::size_t firstLineBytes = 256;
    ListLimit limit;
    limit.lines = 1 + replyBytes / kRowBytes + 1;
    limit.totalBytes = firstLineBytes + replyBytes + kRowBytes;
    return limit;
}

std::optional<std::vector<TTwoFlds>> AnswerRows(const std::vector<std::string>& lines)
{
    if (lines.size() < 2)
        return std::nullopt;
    std::vector<TTwoFlds> rows;
    rows.reserve(lines.size() - 1);
    for (std::size_t i = 1; i < lines.size(); ++i)
        rows.push_back({lines[i], {}});
    return rows;
}

LoginOutcome ReadLoginOutcome(const std::vector<std::string>& lines)
{
    LoginOutcome outcome;
    if (lines.size() < 2)
        return outcome;
    const std::string& line = lines[1];
    outcome.result = !line.empty() && line.front() == '1' ? 1 : 2;
    if (line.size() > 2)
        outcome.text = line.substr(2, 8);
    return outcome;
}

std::string LoginWaiterCode(std::string_view payload)
{
    if (payload.size() <= 10)
        return {};
    return std::string(platform::text::trimBlanks(payload.substr(10, 4)));
}

} // namespace tavrin
