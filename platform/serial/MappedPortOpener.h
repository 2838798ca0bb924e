#pragma once

// The opener of real ports: resolves a Windows-style name through the port map
// (PortNameMap.h) in its map folder and opens the device as a TermiosPort. A name
// that does not resolve is refused without touching the file system.
//
// Threads: keeps only its folder; any thread may open, and the exclusive open of
// each device settles a race for the same line.

#include "platform/serial/Port.h"

#include <string>

namespace platform::serial {

class MappedPortOpener final : public PortOpener {
public:
    // mapFolder: where serial-ports.map lies (beside the program, or a test's folder).
    explicit MappedPortOpener(std::string mapFolder);
    std::unique_ptr<Port> open(std::string_view portName, error::Error* error) override;

private:
    std::string m_mapFolder;
};

} // namespace platform::serial
