#pragma once

// Windows-style port names and the devices they stand for. A name is "Com"
// (any case) followed by a port number from 1 on; it resolves through the file
// serial-ports.map in a given folder (lines "Com1=/dev/ttyUSB0", names compared
// without regard to case, '#' starts a comment line), and a name missing there
// resolves to /dev/ttyS<N-1>. Any other name resolves to nothing: a station list
// names ports, it never gives a path to open.
//
// Threads: reads the map file on each call and keeps no state; any thread.

#include <optional>
#include <string>
#include <string_view>

namespace platform::serial {

inline constexpr const char* kPortMapFileName = "serial-ports.map";

// The port number of "ComN" (1 and up); empty for any other text.
std::optional<int> portNumber(std::string_view portName);

// The device path for portName, looking in mapFolder/serial-ports.map first.
// mapFolder may end in '/' or not. A map entry must be an absolute path.
std::optional<std::string> resolvePortName(std::string_view portName, const std::string& mapFolder);

// The same over the map file's text, for the rules alone.
std::optional<std::string> resolvePortNameInMap(std::string_view portName, std::string_view mapText);

} // namespace platform::serial
