#pragma once

// The one vocabulary of frame and request types: the named types, and the rules the
// link, the polling thread and the relay apply over them. A type number appears
// nowhere else in code but in the request-type table of the relay (RequestFile.cpp),
// which is a table of every type.
//
// Pure constants and functions; any thread.

#include <cstdint>

namespace tavrin {

// RequestType after a plain poll: the terminal had nothing to say.
inline constexpr std::uint8_t kTypeNone = 0;
inline constexpr std::uint8_t kTypeAck = 1;
inline constexpr std::uint8_t kTypeNak = 2;
// From a terminal: show the previous screen. To a terminal, as a poll: messages wait.
inline constexpr std::uint8_t kTypePrevScreen = 3;
// From a terminal: show the next screen. To a terminal: the end of a download.
inline constexpr std::uint8_t kTypeNextScreen = 4;
inline constexpr std::uint8_t kTypePowerOn = 5;
// The order record ("DC"): its time bytes (hours, minutes, seconds, each value + 1)
// end it in the plain layout and sit at line positions 38 to 40 in the fixed one.
inline constexpr std::uint8_t kTypeOrder = 18;
inline constexpr std::uint8_t kTypeCheckout = 20; // "JC"
inline constexpr std::uint8_t kTypeDishReturn = 21; // "TC"
inline constexpr std::uint8_t kTypeShortMessage = 28;
inline constexpr std::uint8_t kTypeLogin = 29;
inline constexpr std::uint8_t kTypePasswordChange = 30;
// The terminal could not write its flash memory; it asks for nothing.
inline constexpr std::uint8_t kTypeFlashError = 33;
inline constexpr std::uint8_t kTypeDownloadNotice = 35;
inline constexpr std::uint8_t kTypeOrderPrint = 36; // "DYDC"
inline constexpr std::uint8_t kTypeTest = 85;
// RequestType after a message-waiting poll. It would not pass a terminal's frame
// check as a type; it only marks the relay's work.
inline constexpr std::uint8_t kRequestMessageWaiting = 253;
inline constexpr std::uint8_t kTypeIdle = 255; // what ParseFrame gives for 00 T ~T FF
// The highest type a terminal's frame may carry; a frame check refuses any above it
// (the idle answer aside).
inline constexpr std::uint8_t kMaxFrameType = 200;

// Screen paging and acknowledgements, which the polling thread serves from the
// reply it holds (or ignores) and never relays.
constexpr bool isScreenCommand(int type) { return type >= kTypeAck && type <= kTypeNextScreen; }

// Types that leave a terminal's LastType (the type its reply frames carry) as it
// is: they are not requests the reply frames answer.
constexpr bool keepsLastType(int type)
{
    return isScreenCommand(type) || type == kTypeFlashError || type == kRequestMessageWaiting;
}

// Types relayed to the host at once, never answered from a kept reply.
constexpr bool relayedAtOnce(int type)
{
    return type == kTypePowerOn || type == kTypeLogin || type == kTypePasswordChange || type == kRequestMessageWaiting;
}

// Types that carry a password: the log-in and the password change. Their request
// files are their owner's alone, and their bytes are masked in the trace.
constexpr bool carriesPassword(int type) { return type == kTypeLogin || type == kTypePasswordChange; }

// Types the host answers with a result (success or failure and a text), which goes
// back to the terminal as one result frame instead of reply screens.
constexpr bool answeredWithResult(int type) { return type == kTypeLogin || type == kTypePasswordChange; }

// Types whose kept reply stops answering repetitions once one of its screens has
// been completely acknowledged (the request key is cleared then).
constexpr bool isKeptReplyType(int type)
{
    return type == kTypeOrder || type == kTypeCheckout || type == kTypeDishReturn || type == kTypeOrderPrint;
}

// How long a repetition of a request may be answered from its kept reply, from the
// first of a series of equal requests: ten minutes for orders, checkouts and dish
// returns, half a minute for every other type.
inline constexpr double kLongRepeatWindowMs = 600000;
inline constexpr double kShortRepeatWindowMs = 30000;
constexpr double repeatWindowMs(int type)
{
    return type == kTypeOrder || type == kTypeCheckout || type == kTypeDishReturn ? kLongRepeatWindowMs
                                                                                  : kShortRepeatWindowMs;
}

} // namespace tavrin
