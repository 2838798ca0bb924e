#pragma once

// What tavrin does with network notices: the server's handler that raises a
// terminal's count of waiting messages, and the two senders. The notices travel on
// TCP port 6701 (6700 for SendToStationAddress's client); the environment variable
// TAVRIN_MESSAGE_PORT moves 6701, so tests can run beside a running tavrin.
//
// Threads: MsgServMSG runs on the message server's thread and holds the table only for
// its increments (RaiseWaitingCount); the senders block their caller for at most their
// time limit.

#include <cstdint>
#include <optional>
#include <string_view>

namespace tavrin {

class TerminalTable;

inline constexpr std::uint16_t kStationMessagePort = 6701;
inline constexpr std::uint16_t kStationAddressPort = 6700;
inline constexpr double kStationMessageTimeLimitMs = 2000;
inline constexpr double kStationAddressTimeLimitMs = 100;

// kStationMessagePort, or TAVRIN_MESSAGE_PORT when it holds a port number 1..65535.
std::uint16_t StationMessagePort();

// The terminal a notice is for: its first three characters as a whole number.
// Empty when they give none ("abc", "1.5", "").
std::optional<int> NoticeTerminalNumber(std::string_view text);

// A notice arrived: on every port of the table, the first terminal with its number
// gets one more waiting message. No frame is queued; the terminal's request for the
// message finds none and its count goes back to 0.
void MsgServMSG(TerminalTable& table, std::string_view senderName, std::string_view text);

// Tells the computer that serves a station (Msg_JZ, sender "A"): true once that
// computer's server answered. A failure is logged and gives false.
bool NotifyStationComputer(std::string_view computerName, std::string_view text);

} // namespace tavrin
