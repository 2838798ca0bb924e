#pragma once

// The one place where the serial layer's failures become the Windows error codes
// that the port object shows after " #" and keeps in `commerror`:
//   2    no such device, or a name that does not resolve to a port
//   5    the port is held by another opener, or access is denied
//   87   the line refuses the settings (and a settings text that does not parse)
//   1    the device is not a terminal
//   1167 the far side hung up, or the line reports an I/O error
//   31   anything else

#include "platform/serial/Port.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace quillet {

inline constexpr std::int32_t kErrorInvalidFunction = 1;
inline constexpr std::int32_t kErrorFileNotFound = 2;
inline constexpr std::int32_t kErrorAccessDenied = 5;
inline constexpr std::int32_t kErrorGeneralFailure = 31;
inline constexpr std::int32_t kErrorInvalidParameter = 87;
inline constexpr std::int32_t kErrorDeviceNotConnected = 1167;

// Opens the port; on failure an empty pointer and the code in `code`.
std::unique_ptr<platform::serial::Port> openPortForCode(
    platform::serial::PortOpener& opener, std::string_view portName, std::int32_t& code);

// The code of the port's last failed operation.
std::int32_t lastFailureCode(const platform::serial::Port& port);

} // namespace quillet
