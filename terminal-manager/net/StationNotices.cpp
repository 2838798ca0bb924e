#include "terminal-manager/net/StationNotices.h"

#include "terminal-manager/app/NumberText.h"
#include "terminal-manager/link/AssertLog.h"
#include "terminal-manager/link/LinkRecords.h"
#include "terminal-manager/link/TerminalTable.h"
#include "terminal-manager/net/MessageClient.h"

#include <charconv>
#include <cstdlib>
#include <string>

namespace tavrin {

namespace {

constexpr int kNotifyFailureLocation = 1;
// Only the first three characters name the terminal; the rest is not used.
constexpr std::size_t kNoticeNumberLength = 3;

} // namespace

std::uint16_t StationMessagePort()
{
    const char* moved = std::getenv("TAVRIN_MESSAGE_PORT");
    if (!moved)
        return kStationMessagePort;
    const std::string_view text(moved);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535)
        return kStationMessagePort;
    return static_cast<std::uint16_t>(value);
}

std::optional<int> NoticeTerminalNumber(std::string_view text)
{
    const std::string normal = NormalizeNumber(text.substr(0, kNoticeNumberLength));
    int value = 0;
    const auto [end, error] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
    if (error != std::errc() || end != normal.data() + normal.size())
        return std::nullopt;
    return value;
}

void MsgServMSG(TerminalTable& table, std::string_view /*senderName*/, std::string_view text)
{
    const std::optional<int> number = NoticeTerminalNumber(text);
    if (!number)
        return;
    table.RaiseWaitingCount(*number);
}

bool NotifyStationComputer(std::string_view computerName, std::string_view text)
{
    MessageClient client(StationMessagePort(), kStationMessageTimeLimitMs);
    client.Host = std::string(computerName);
    client.FromName.assign(1, 'A');
    if (client.send(text))
        return true;
    std::string message = "notice to ";
    message.append(client.Host).append(" not delivered: ").append(client.errorString());
    AssertLog(message, "NotifyStationComputer", kNotifyFailureLocation);
    return false;
}

} // namespace tavrin
