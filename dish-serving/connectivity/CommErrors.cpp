#include "dish-serving/connectivity/CommErrors.h"

namespace quillet {
namespace {

std::int32_t codeOf(const platform::error::Error& error)
{
    using platform::error::Kind;
    switch (error.kind()) {
    case Kind::NotFound:
        return kErrorFileNotFound;
    case Kind::InUse:
    case Kind::Permission:
        return kErrorAccessDenied;
    case Kind::SettingsRefused:
        return kErrorInvalidParameter;
    case Kind::NotSerialLine:
        return kErrorInvalidFunction;
    case Kind::HungUp:
        return kErrorDeviceNotConnected;
    case Kind::None:
    case Kind::TimedOut:
    case Kind::Other:
        break;
    }
    return kErrorGeneralFailure;
}

} // namespace

std::unique_ptr<platform::serial::Port> openPortForCode(
    platform::serial::PortOpener& opener, std::string_view portName, std::int32_t& code)
{
    platform::error::Error error;
    std::unique_ptr<platform::serial::Port> port = opener.open(portName, &error);
    code = port ? 0 : codeOf(error);
    return port;
}

std::int32_t lastFailureCode(const platform::serial::Port& port) { return codeOf(port.lastError()); }

} // namespace quillet
