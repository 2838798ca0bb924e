#pragma once

// The log-in through the host program: the operator and password go into the
// exchange file DL.Txt (its owner's alone), the host is told by WM_HOSTCMD (0, 10),
// and the host's answer comes back in the same file, announced by its code 10.
// One HostLogin is the exchange of all the run's log-in dialogs and keeps the
// answer: start() writes the request and tells the host, answerArrived() takes the
// host's answer when its code 10 comes, and check() says what the request came to
// once the answer is in or kLoginWaitMs have passed on the injected clock. The
// waiting is the caller's: the dialog runs its message loop until check() has
// decided, so the answer can arrive meanwhile. Not the dialog: HostLogin decides,
// the dialog shows. The request line is never logged.
//
// Nothing in DL.Txt says which request an answer belongs to, and a request that
// timed out is still answered by the host later, once (each request gets one
// answer): those answers are owed. While earlier answers are owed, an answer that
// comes during a wait may be an earlier request's, whichever order the host keeps,
// so it decides only what it cannot get wrong: a refusal refuses, and an acceptance
// accepts only when no earlier answer is owed any more (the earlier ones are
// counted off first). The count spans dialogs; an answer owed for longer than
// kOwedLoginAnswerMs is no longer expected, so a host that dropped a request locks
// nobody out for good.
//
// Threads: main thread only, like the dialog it serves.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace platform::clock {
class Clock;
}

namespace tavrin {

inline constexpr double kLoginWaitMs = 2000;
inline constexpr std::int64_t kLoginRequestCode = 10; // lParam of WM_HOSTCMD
// As long as tavrin waits for any answer of the host (a terminal's request).
inline constexpr double kOwedLoginAnswerMs = 20000;

enum class LoginResult {
    Waiting, // the request waits for the host's answer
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
    // Posts WM_HOSTCMD (0, 10) to the host; false when no host window is known.
    using PostRequest = std::function<bool()>;

    HostLogin(platform::clock::Clock& clock, PostRequest postRequest);

    // One log-in: writes the request and tells the host. Waiting when the request now
    // waits for the answer, until deadlineMs(); RequestNotWritten or Busy otherwise.
    // Throws like SaveTxtList when the exchange folder cannot be made.
    LoginResult start(std::string_view operatorText, std::string_view password);
    // Waiting while the request waits and its time runs; then Accepted, Refused or
    // TimedOut, from then on until the next start (Refused before the first).
    LoginResult check();
    bool isWaiting() const { return m_waiting; }
    double deadlineMs() const { return m_deadline; }

    // The host's code 10 (WM_LOGINREPLY): reads DL.Txt into the answer, counted
    // against the owed ones first, and removes the answer from the exchange folder. An answer that comes while no
    // request waits only changes answer(). Never throws.
    void answerArrived();
    // The dialog ends while the request waits (the program ends): the request counts
    // as refused at the next check, and its answer is owed.
    void abandon();
    // Answers the host still owes to earlier requests, as far as they are expected.
    std::size_t owedAnswers() const { return m_owed.size(); }

    // "10" while a request waits, "1" when the host accepted it, "0" when it refused
    // it, its answer could not be read or the request was abandoned; empty before the
    // first request.
    const std::string& answer() const { return m_answer; }

private:
    void forgetLongOwed();
    void settleOwed();

    platform::clock::Clock& m_clock;
    PostRequest m_postRequest;
    std::string m_answer;
    // The line of the last request written into DL.Txt.
    std::string m_request;
    bool m_waiting = false;
    // Answers that came during the wait.
    std::size_t m_heard = 0;
    double m_started = 0;
    double m_deadline = 0;
    // When each request whose answer is owed was made, oldest first; one entry an
    // answer still to come.
    std::deque<double> m_owed;
    LoginResult m_decided = LoginResult::Refused;
};

} // namespace tavrin
