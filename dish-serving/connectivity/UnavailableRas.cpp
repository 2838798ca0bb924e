#include "dish-serving/connectivity/UnavailableRas.h"

namespace quillet {

std::uint32_t UnavailableRas::dial(
    const os_rasdialparms&, std::uint32_t, platform::winmsg::WindowHandle, std::uint32_t&)
{
    return kRasDeviceDoesNotExist;
}

std::uint32_t UnavailableRas::getConnectStatus(std::uint32_t, os_rasstatus& status)
{
    status.uerror = kRasDeviceDoesNotExist;
    return kRasDeviceDoesNotExist;
}

std::uint32_t UnavailableRas::hangUp(std::uint32_t) { return 0; }

} // namespace quillet
