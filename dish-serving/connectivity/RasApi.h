#pragma once

// The dial-up calls of the dial-up object, behind one interface: dialling an entry,
// reading a connection's status and hanging it up. Linux has no dial-up service to
// drive, so the production back end (UnavailableRas.h) answers every dial with
// "device does not exist" (608); tests use ScriptedRas (ScriptedRas.h).

#include "platform/winmsg/Datagram.h"

#include <cstdint>

namespace quillet {

// The ANSI dial-parameter record: fixed, NUL-terminated GBK fields.
struct os_rasdialparms {
    std::uint32_t dwsize = 0;
    char szentryname[257] = {};
    char szphonenumber[129] = {};
    char szcallbacknumber[129] = {};
    char szusername[257] = {};
    char szpassword[257] = {};
    char szdomain[16] = {};
};
static_assert(sizeof(os_rasdialparms) == 1052, "the dial record keeps the size the dial call expects");

// The ANSI connection-status record.
struct os_rasstatus {
    std::uint32_t usize = 0;
    std::uint32_t rasconnstatus = 0;
    std::uint32_t uerror = 0;
    char szdevicetype[17] = {};
    char szdevicename[129] = {};
};

// The notifier type of a dial whose progress goes to a window as messages.
inline constexpr std::uint32_t kNotifierIsWindow = 0xFFFFFFFFu;
// The state of a connected line.
inline constexpr std::uint32_t kRasConnected = 8192;
// "设备不存在": what every dial and status call gives where no dial-up service exists.
inline constexpr std::uint32_t kRasDeviceDoesNotExist = 608;

class RasApi {
public:
    virtual ~RasApi() = default;
    // RasDialA: 0 when dialling has started (the handle then in `connection`), else a
    // dial-up error code. The progress arrives at `notifier` as posted messages
    // (state in wParam, error in lParam).
    virtual std::uint32_t dial(const os_rasdialparms& parameters, std::uint32_t notifierType,
        platform::winmsg::WindowHandle notifier, std::uint32_t& connection)
        = 0;
    // RasGetConnectStatusA: fills `status`; a failing call may leave it as it was.
    virtual std::uint32_t getConnectStatus(std::uint32_t connection, os_rasstatus& status) = 0;
    // RasHangUpA.
    virtual std::uint32_t hangUp(std::uint32_t connection) = 0;
};

} // namespace quillet
