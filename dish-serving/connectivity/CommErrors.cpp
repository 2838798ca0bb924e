#include "dish-serving/connectivity/CommErrors.h"

namespace quillet {
namespace {

std::int32_t codeOf(const platform::serial::Failure& failure)
{
    using platform::serial::FailureKind;
    switch (failure.kind) {
    case FailureKind::NoDevice:
        return kErrorFileNotFound;
    case FailureKind::InUse:
    case FailureKind::AccessDenied:
        return kErrorAccessDenied;
    case FailureKind::SettingsRefused:
        return kErrorInvalidParameter;
    case FailureKind::NotATerminal:
        return kErrorInvalidFunction;
    case FailureKind::HangUp:
        return kErrorDeviceNotConnected;
    case FailureKind::None:
    case FailureKind::TimedOut:
    case FailureKind::Other:
        break;
    }
    return kErrorGeneralFailure;
}

} // namespace

std::unique_ptr<platform::serial::Port> openPortForCode(
    platform::serial::PortOpener& opener, std::string_view portName, std::int32_t& code)
{
    platform::serial::Failure failure;
    std::unique_ptr<platform::serial::Port> port = opener.openReporting(portName, nullptr, &failure);
    code = port ? 0 : codeOf(failure);
    return port;
}

std::int32_t lastFailureCode(const platform::serial::Port& port) { return codeOf(port.lastFailure()); }

} // namespace quillet
