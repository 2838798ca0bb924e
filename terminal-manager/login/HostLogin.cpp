#include "terminal-manager/login/HostLogin.h"

#include "platform/clock/Clock.h"
#include "terminal-manager/link/AssertLog.h"
#include "terminal-manager/relay/TxtLists.h"

#include <exception>
#include <filesystem>
#include <utility>
#include <vector>

namespace tavrin {

namespace {

constexpr std::string_view kWaiting = "10";
constexpr std::string_view kAccepted = "1";
constexpr std::size_t kOperatorWidth = 5;
constexpr int kRequestNotWrittenLocation = 1;
constexpr int kAnswerNotReadLocation = 2;

} // namespace

std::string LoginRequestLine(std::string_view operatorText, std::string_view password)
{
    std::string line(operatorText);
    if (line.size() < kOperatorWidth)
        line.append(kOperatorWidth - line.size(), ' ');
    line.append(password);
    return line;
}

HostLogin::HostLogin(platform::clock::Clock& clock, PostRequest postRequest)
    : m_clock(clock)
    , m_postRequest(std::move(postRequest))
{
}

LoginResult HostLogin::start(std::string_view operatorText, std::string_view password)
{
    if (m_waiting)
        return LoginResult::Busy;
    // Without the request in place the host would read whatever DL.Txt held before,
    // perhaps an earlier "1": the host is not told at all then.
    if (!SavePrivateTxtList("DL", {LoginRequestLine(operatorText, password)})) {
        AssertLog("DL.Txt not written; log-in request not sent", "Tlogin", kRequestNotWrittenLocation);
        return LoginResult::RequestNotWritten;
    }
    std::error_code ignored;
    std::filesystem::remove(TxtFolder + "DLA.Txt", ignored);
    if (m_postRequest)
        m_postRequest();
    m_answer = kWaiting;
    m_waiting = true;
    m_deadline = m_clock.nowMs() + kLoginWaitMs;
    return LoginResult::Waiting;
}

LoginResult HostLogin::check()
{
    if (!m_waiting)
        return m_decided;
    if (m_clock.nowMs() >= m_deadline)
        m_decided = LoginResult::TimedOut;
    else if (m_answer != kWaiting)
        m_decided = m_answer == kAccepted ? LoginResult::Accepted : LoginResult::Refused;
    else
        return LoginResult::Waiting;
    m_waiting = false;
    return m_decided;
}

void HostLogin::answerArrived()
{
    try {
        std::vector<std::string> lines;
        const bool read = LoadTxtList("DL", lines);
        m_answer = read && !lines.empty() && lines.front() == kAccepted ? "1" : "0";
    } catch (const std::exception& error) {
        AssertLog(std::string("DL.Txt not read; log-in refused: ") + error.what(), "Tlogin", kAnswerNotReadLocation);
        m_answer = "0";
    }
}

void HostLogin::abandon()
{
    if (m_waiting)
        m_answer = "0";
}

} // namespace tavrin
