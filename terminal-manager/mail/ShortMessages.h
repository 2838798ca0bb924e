#pragma once

// Sending short messages from this computer: the message page stores one mailbox
// row per receiver and then tells the computer that serves each receiver's station
// (SendShortMessages); SendToStationAddress sends to the address stored for a
// station instead, and nothing calls it. Texts are GBK. Main thread only; the
// notices block it for at most their clients' time limits.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

class MessageClient;
class MessageDatabase;

// The sender of the row of a message entered at this computer.
inline constexpr std::string_view kLocalSenderNumber = "200";

enum class SendOutcome {
    NothingToSend, // a blank text or nobody to send to
    Stored, // every row stored; the stations' computers were told
    Failed, // nothing stored, nobody told
};

// Tells one computer that a message waits for a terminal (NotifyStationComputer).
using StationNotifier = std::function<bool(std::string_view computer, std::string_view text)>;

// Stores the trimmed text for every receiver in one transaction, then, only when
// that held, notifies the computers of each receiver's stations in order with the
// receiver's number. A failed notice is not reported.
SendOutcome SendShortMessages(const std::vector<std::string>& receivers, std::string_view text,
    MessageDatabase& database, const StationNotifier& notify);

// Msg's send to the 站IP of a station: false when the station has no address, or
// the send failed.
bool SendToStationAddress(MessageClient& Msg, MessageDatabase& database, std::string_view senderName,
    std::string_view station, std::string_view text);

} // namespace tavrin
