#include "terminal-manager/relay/HostShortMessage.h"

#include "platform/text/Gbk.h"
#include "terminal-manager/link/AssertLog.h"
#include "terminal-manager/link/FrameCodec.h"
#include "terminal-manager/link/LinkRecords.h"
#include "terminal-manager/link/TerminalTable.h"
#include "terminal-manager/relay/TxtLists.h"

#include <filesystem>
#include <vector>

namespace tavrin {
namespace {

constexpr int kShortMessageLocation = 1;

std::string_view field(std::string_view line, std::size_t from, std::size_t count)
{
    return from < line.size() ? line.substr(from, count) : std::string_view{};
}

int receiverNumber(std::string_view text)
{
    std::string_view digits = platform::text::trimBlanks(text);
    if (digits.empty())
        return 0;
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

HostMessageLine parseHostMessageLine(std::string_view line)
{
    HostMessageLine message;
    message.receiver = receiverNumber(field(line, 4, 3));
    message.sender = std::string(platform::text::trimBlanks(field(line, 0, 3)));
    if (message.sender.size() < 3)
        message.sender.append(3 - message.sender.size(), ' ');
    message.text = std::string(field(line, 8, std::string_view::npos));
    return message;
}

std::optional<std::string> buildShortMessageFrame(const HostMessageLine& message)
{
    if (message.receiver < kMinTerminalNumber || message.receiver > kMaxTerminalNumber)
        return std::nullopt;
    std::string text = WrapDbcs(message.text);
    if (text.size() > kMaxShortMessageText) {
        std::string cut = platform::text::cutAtCharacter(text, kMaxShortMessageText);
        AssertLog("Short message for terminal " + std::to_string(message.receiver) + " cut from "
                + std::to_string(text.size()) + " to " + std::to_string(cut.size()) + " bytes",
            "MainFrm", kShortMessageLocation);
        text = std::move(cut);
    }
    auto r = static_cast<unsigned char>(message.receiver);
    std::string frame;
    frame += '\x00';
    frame += static_cast<char>(r);
    frame += static_cast<char>(r ^ 0xFF);
    frame += static_cast<char>(kTypeShortMessage);
    frame += static_cast<char>(kTypeShortMessage ^ 0xFF);
    frame += "\x01\x01";
    frame += message.sender;
    frame += text;
    return CompleteFrame(frame);
}

int QueueHostMessage(TerminalTable& table, std::string_view line)
{
    HostMessageLine message = parseHostMessageLine(line);
    std::optional<std::string> frame = buildShortMessageFrame(message);
    if (!frame) {
        AssertLog(
            "Short message skipped: receiver '" + std::string(field(line, 4, 3)) + "' is not a terminal number 1..254",
            "MainFrm", kShortMessageLocation + 1);
        return 0;
    }
    return table.QueueShortMessage(message.receiver, *frame);
}

int TakeHostShortMessage(TerminalTable& table)
{
    std::vector<std::string> lines;
    bool read = LoadTxtList("DX", lines, kShortMessageFileLimit);
    int queued = (read && !lines.empty()) ? QueueHostMessage(table, lines.front()) : 0;
    std::error_code ignored;
    std::filesystem::remove(TxtFolder + "DX.Txt", ignored);
    return queued;
}

} // namespace tavrin
