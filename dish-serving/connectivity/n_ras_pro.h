#pragma once

// The dial-up object: dials the phone-book entry `gs_connection_name` with a phone
// number, user and password, has the progress posted to a window of the caller,
// reads the connection's state, hangs up, and gives the Chinese texts of the states
// and error codes. The dial-up calls go through a RasApi; on this platform that is
// UnavailableRas, so every dial reports 608 ("设备不存在").
//
// Kept as the program has always behaved: destroying the object hangs nothing up,
// `gb_has_connected` is set at the hang-up (not at a connection), and a status call
// that fails without touching the record reads as state 0.

#include "dish-serving/connectivity/RasApi.h"

#include "platform/winmsg/Datagram.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillet {

// The name of the progress message, and the number used when it cannot be registered.
inline constexpr std::string_view kRasDialEventName = "RasDialEvent";
inline constexpr std::uint16_t kRasDialEventFallback = 52429;

class n_ras_pro {
public:
    // On this platform's dial-up service (none: UnavailableRas).
    n_ras_pro();
    // On a service of the caller's, which must outlive the object.
    explicit n_ras_pro(RasApi& ras);
    n_ras_pro(const n_ras_pro&) = delete;
    n_ras_pro& operator=(const n_ras_pro&) = delete;

    // 0 when dialling has started, else the dial-up error code. Texts are UTF-8; the
    // record gets them as GBK, each cut at a character boundary to fit its field.
    std::int16_t of_dial(std::string_view as_entry, std::string_view as_user, std::string_view as_pass,
        platform::winmsg::WindowHandle ai_hwnd);
    std::uint16_t of_getmessagenr();
    std::int16_t of_getstatus();
    static std::string of_statustext(std::int16_t ai_status);
    // Null (empty optional) above 721.
    static std::optional<std::string> of_errortext(std::int16_t ai_errornumber);
    void of_hangup();

    // The connection handle of the last dial.
    std::uint32_t il_rascon = 0;

private:
    RasApi& m_ras;
};

} // namespace quillet
