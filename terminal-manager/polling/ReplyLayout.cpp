#include "terminal-manager/polling/ReplyLayout.h"

#include <algorithm>

#include "terminal-manager/link/AssertLog.h"
#include "terminal-manager/link/FrameCodec.h"
#include "terminal-manager/link/LinkRecords.h"

namespace tavrin {

namespace {

constexpr int kReplyCutLocation = 531;

void capPackets(std::vector<std::string>& packets)
{
    if (packets.size() <= kMaxReplyPackets)
        return;
    AssertLog("reply of " + std::to_string(packets.size()) + " packets cut to " + std::to_string(kMaxReplyPackets),
        "MultCom_Operate", kReplyCutLocation);
    packets.resize(kMaxReplyPackets);
}

void movePackets(std::string& buffer, std::vector<std::string>& packets, bool flushRest)
{
    while (buffer.size() >= kPacketTextBytes || (flushRest && !buffer.empty())) {
        std::size_t take = std::min(buffer.size(), kPacketTextBytes);
        packets.push_back(buffer.substr(0, take));
        buffer.erase(0, take);
    }
}

} // namespace

std::string AnswerLineRows(std::string_view text, std::string_view value)
{
    if (text.size() + value.size() <= kRowBytes) {
        std::string row(text);
        row.append(kRowBytes - text.size() - value.size(), ' ');
        row.append(value);
        return row;
    }
    std::string rows = WrapDbcs(std::string(text) + std::string(value));
    if (rows.size() % kRowBytes != 0)
        rows.append(kRowBytes - rows.size() % kRowBytes, ' ');
    return rows;
}

std::vector<std::string> LayoutPackets(const std::vector<TTwoFlds>& lines)
{
    std::vector<std::string> packets;
    std::string buffer;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        buffer += AnswerLineRows(lines[i].Text, lines[i].Value);
        movePackets(buffer, packets, i + 1 == lines.size());
    }
    capPackets(packets);
    return packets;
}

std::vector<std::string> TextPackets(std::string_view text)
{
    std::vector<std::string> packets;
    std::string buffer = WrapDbcs(std::string(text));
    movePackets(buffer, packets, true);
    capPackets(packets);
    return packets;
}

int PreviousScreenIndex(int packetIndex)
{
    // Integer division truncating toward zero, as the terminal's firmware expects of
    // an index of 0 (stays on the first screen).
    return std::max(((packetIndex - 1) / kPacketsPerScreen) * kPacketsPerScreen - kPacketsPerScreen, 0);
}

int NextScreenIndex(int packetIndex, int packetCount)
{
    return std::min(
        (packetIndex / kPacketsPerScreen) * kPacketsPerScreen, (packetCount / kPacketsPerScreen) * kPacketsPerScreen);
}

} // namespace tavrin
