#include "platform/serial/MappedPortOpener.h"

#include "platform/serial/PortNameMap.h"
#include "platform/serial/TermiosPort.h"

namespace platform::serial {

MappedPortOpener::MappedPortOpener(std::string mapFolder)
    : m_mapFolder(std::move(mapFolder))
{
}

std::unique_ptr<Port> MappedPortOpener::open(std::string_view portName, error::Error* error)
{
    std::optional<std::string> device = resolvePortName(portName, m_mapFolder);
    if (!device)
        return error::report(error, error::Error(error::Kind::NotFound, std::string(portName), "not a port name:"));
    return TermiosPort::open(*device, error);
}

} // namespace platform::serial
