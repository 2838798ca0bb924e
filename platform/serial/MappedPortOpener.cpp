#include "platform/serial/MappedPortOpener.h"

#include "platform/serial/PortNameMap.h"
#include "platform/serial/TermiosPort.h"

namespace platform::serial {

MappedPortOpener::MappedPortOpener(std::string mapFolder)
    : m_mapFolder(std::move(mapFolder))
{
}

std::unique_ptr<Port> MappedPortOpener::open(std::string_view portName, std::string* error)
{
    return openReporting(portName, error, nullptr);
}

std::unique_ptr<Port> MappedPortOpener::openReporting(std::string_view portName, std::string* error, Failure* failure)
{
    std::optional<std::string> device = resolvePortName(portName, m_mapFolder);
    if (!device) {
        if (error)
            *error = "not a port name: " + std::string(portName);
        if (failure)
            *failure = Failure{FailureKind::NoDevice, 0};
        return nullptr;
    }
    return TermiosPort::open(*device, error, failure);
}

} // namespace platform::serial
