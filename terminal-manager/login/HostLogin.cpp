#include "terminal-manager/login/HostLogin.h"

#include "platform/clock/Clock.h"
#include "terminal-manager/link/AssertLog.h"
#include "terminal-manager/relay/TxtLists.h"

#include <exception>
#include <filesystem>
#include <vector>

namespace tavrin {

std::string LoginAnswer;

namespace {

constexpr std::string_view kWaiting = "10";
constexpr std::string_view kAccepted = "1";
constexpr std::size_t kOperatorWidth = 5;
constexpr int kRequestNotWrittenLocation = 1;
constexpr int kAnswerNotReadLocation = 2;

// Clears the waiting flag however run() ends, an exception included.
class WaitingFlag {
public:
    explicit WaitingFlag(bool& flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    ~WaitingFlag() { m_flag = false; }
    WaitingFlag(const WaitingFlag&) = delete;
    WaitingFlag& operator=(const WaitingFlag&) = delete;

private:
    bool& m_flag;
};

} // namespace

std::string LoginRequestLine(std::string_view operatorText, std::string_view password)
{
    std::string line(operatorText);
    if (line.size() < kOperatorWidth)
        line.append(kOperatorWidth - line.size(), ' ');
    line.append(password);
    return line;
}

HostLogin::HostLogin(platform::clock::Clock& clock, Seams seams)
    : m_clock(clock)
    , m_seams(std::move(seams))
{
}

LoginResult HostLogin::run(std::string_view operatorText, std::string_view password)
{
    if (m_waiting)
        return LoginResult::Busy;
    WaitingFlag waiting(m_waiting);
    // Without the request in place the host would read whatever DL.Txt held before,
    // perhaps an earlier "1": the host is not told at all then.
    if (!SavePrivateTxtList("DL", {LoginRequestLine(operatorText, password)})) {
        AssertLog("DL.Txt not written; log-in request not sent", "Tlogin", kRequestNotWrittenLocation);
        return LoginResult::RequestNotWritten;
    }
    std::error_code ignored;
    std::filesystem::remove(TxtFolder + "DLA.Txt", ignored);
    if (m_seams.postRequest)
        m_seams.postRequest();
    LoginAnswer = kWaiting;
    return waitForAnswer();
}

LoginResult HostLogin::waitForAnswer()
{
    const double deadline = m_clock.nowMs() + kLoginWaitMs;
    for (;;) {
        if (m_clock.nowMs() >= deadline)
            return LoginResult::TimedOut;
        if (LoginAnswer != kWaiting)
            return LoginAnswer == kAccepted ? LoginResult::Accepted : LoginResult::Refused;
        m_seams.waitOnce(deadline);
    }
}

void HostLogin::answerArrived()
{
    try {
        std::vector<std::string> lines;
        const bool read = LoadTxtList("DL", lines);
        LoginAnswer = read && !lines.empty() && lines.front() == kAccepted ? "1" : "0";
    } catch (const std::exception& error) {
        AssertLog(std::string("DL.Txt not read; log-in refused: ") + error.what(), "Tlogin", kAnswerNotReadLocation);
        LoginAnswer = "0";
    }
}

} // namespace tavrin
