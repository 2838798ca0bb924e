#include "terminal-manager/polling/ReplyLayout.h"

#include <algorithm>

#include "terminal-manager/link/AssertLog.h"
#include "terminal-manager/link/FrameCodec.h"
#include "terminal-manager/link/LinkRecords.h"

namespace tavrin {

namespace {

constexpr int kReplyCutLocation = 531;

void logCut(std::size_t packetCount)
{
    AssertLog("reply of " + std::to_string(packetCount) + " packets cut to " + std::to_string(kMaxReplyPackets),
        "MultCom_Operate", kReplyCutLocation);
}

void capPackets(std::vector<std::string>& packets)
{
    if (packets.size() <= kMaxReplyPackets)
        return;
    logCut(packets.size());
    packets.resize(kMaxReplyPackets);
}

std::size_t packetsFor(std::size_t bytes) { return (bytes + kPacketTextBytes - 1) / kPacketTextBytes; }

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
    std::size_t i = 0;
    for (; i < lines.size() && packets.size() < kMaxReplyPackets; ++i) {
        buffer += AnswerLineRows(lines[i].Text, lines[i].Value);
        movePackets(buffer, packets, i + 1 == lines.size());
    }
    if (packets.size() <= kMaxReplyPackets && i == lines.size())
        return packets;
    // The packets past the last one sent are only counted, for the log: the rows of
    // a long answer are never all built.
    std::size_t restBytes = buffer.size() + (packets.size() - kMaxReplyPackets) * kPacketTextBytes;
    for (; i < lines.size(); ++i)
        restBytes += AnswerLineRows(lines[i].Text, lines[i].Value).size();
    packets.resize(kMaxReplyPackets);
    if (restBytes > 0)
        logCut(kMaxReplyPackets + packetsFor(restBytes));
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
