#pragma once

// The dial-up service of this platform: there is none, so nothing can be dialled.
// Every dial fails with 608 ("设备不存在") at once and fills no handle, every status
// call reports 608 in the record, and a hang-up does nothing.

#include "dish-serving/connectivity/RasApi.h"

namespace quillet {

// The back end of this platform: no dial-up service, so nothing can be dialled.
class UnavailableRas final : public RasApi {
public:
    std::uint32_t dial(const os_rasdialparms& parameters, std::uint32_t notifierType,
        platform::winmsg::WindowHandle notifier, std::uint32_t& connection) override;
    std::uint32_t getConnectStatus(std::uint32_t connection, os_rasstatus& status) override;
    std::uint32_t hangUp(std::uint32_t connection) override;
};

} // namespace quillet
