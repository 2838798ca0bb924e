#pragma once

// The log-in through the host program: the operator and password go into the
// exchange file DL.Txt (its owner's alone), the host is told by WM_HOSTCMD (0, 10),
// and the host's answer comes back in the same file, announced by its code 10.
// The wait runs the caller's message loop, so the answer can arrive, for at most
// kLoginWaitMs on the injected clock. Not the dialog: HostLogin decides, the dialog
// shows. The request line is never logged.
//
// Threads: main thread only, like the dialog it serves.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform::clock {
class Clock;
}

namespace tavrin {

// "10" while a request waits, "1" when the host accepted it, "0" when it refused
// it or its answer could not be read. Kept for the whole run.
extern std::string LoginAnswer;

inline constexpr double kLoginWaitMs = 2000;
inline constexpr std::int64_t kLoginRequestCode = 10; // lParam of WM_HOSTCMD

enum class LoginResult {
    Accepted,
    Refused, // the host said no, or its answer was unreadable
    TimedOut, // no answer within kLoginWaitMs
    RequestNotWritten, // DL.Txt could not be written: nothing was posted
    Busy, // a request already waits; nothing was done
};

// The operator text padded on the right with blanks to 5 characters, then the
// password ("12", "ab" -> "12   ab").
std::string LoginRequestLine(std::string_view operatorText, std::string_view password);

class HostLogin {
public:
    struct Seams {
        // Posts WM_HOSTCMD (0, 10) to the host; false when no host window is known.
        std::function<bool()> postRequest;
        // Runs the message loop until LoginAnswer is no longer "10" or the clock
        // reaches the deadline, whichever comes first (it may return earlier).
        std::function<void(double deadlineMs)> waitOnce;
    };

    HostLogin(platform::clock::Clock& clock, Seams seams);

    // One log-in: writes the request, tells the host and waits. Throws like
    // SaveTxtList when the exchange folder cannot be made.
    LoginResult run(std::string_view operatorText, std::string_view password);
    bool isWaiting() const { return m_waiting; }

    // The host's code 10 (WM_LOGINREPLY): reads DL.Txt into LoginAnswer. An answer
    // that comes after the wait only changes LoginAnswer. Never throws.
    static void answerArrived();

private:
    LoginResult waitForAnswer();

    platform::clock::Clock& m_clock;
    Seams m_seams;
    bool m_waiting = false;
};

} // namespace tavrin
