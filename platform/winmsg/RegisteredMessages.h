#pragma once

// Registered window messages: a name stands for one message number in
// 0xC000..0xFFFF, the same for every program of the user, so two programs agree on
// a message without fixing its number. The numbers are kept in the file
// `registered-messages` of the message folder, read and extended under an
// exclusive lock, one line "<number> <name>" each. Names are compared without
// regard to ASCII letter case; the first spelling registered is the one kept.
//
// Threads: any thread, any number at once; the file lock serialises the
// registrations of all threads and programs.

#include "platform/winmsg/MessageFolder.h"

#include <cstdint>
#include <string_view>

namespace platform::winmsg {

inline constexpr const char* kRegisteredMessagesFileName = "registered-messages";
inline constexpr std::uint32_t kFirstRegisteredMessage = 0xC000;
inline constexpr std::uint32_t kLastRegisteredMessage = 0xFFFF;

// The number of `name` in that folder, registering it when it is new; 0 when the
// name is empty or holds a line break or NUL, when the file cannot be read or
// written, or when every number is taken.
std::uint32_t registerWindowMessage(const MessageFolder& folder, std::string_view name);

} // namespace platform::winmsg

// RegisterWindowMessageA(name): the number of the name in the message folder that
// the environment names; 0 when that folder cannot be used.
std::uint32_t RegisterWindowMessageA(std::string_view name);
