#include "terminal-manager/login/HostLogin.h"

#include "platform/clock/Clock.h"
#include "platform/fs/DiskFault.h"
#include "platform/text/Gbk.h"
#include "terminal-manager/link/AssertLog.h"
#include "terminal-manager/relay/TxtLists.h"

#include <cerrno>
#include <exception>
#include <filesystem>
#include <utility>
#include <vector>

namespace tavrin {

namespace {

constexpr std::string_view kWaiting = "10";
constexpr std::string_view kAccepted = "1";
constexpr std::string_view kRefused = "0";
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
    m_request = LoginRequestLine(operatorText, password);
    if (!SavePrivateTxtList("DL", {m_request})) {
        const std::string path = TxtFolder + "DL.Txt";
        AssertLog("DL.Txt not written: " + platform::text::utf8ToGbk(platform::fs::disk::reasonFor(errno, path))
                + "; log-in request not sent",
            "Tlogin", kRequestNotWrittenLocation);
        return LoginResult::RequestNotWritten;
    }
    std::error_code ignored;
    std::filesystem::remove(TxtFolder + "DLA.Txt", ignored);
    if (m_postRequest)
        m_postRequest();
    forgetLongOwed();
    m_answer = kWaiting;
    m_waiting = true;
    m_heard = 0;
    m_started = m_clock.nowMs();
    m_deadline = m_started + kLoginWaitMs;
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
    settleOwed();
    return m_decided;
}

void HostLogin::answerArrived()
{
    bool accepted = false;
    try {
        std::vector<std::string> lines;
        accepted = LoadTxtList("DL", lines) && !lines.empty() && lines.front() == kAccepted;
        // The answer is taken out of the file as it is read: when the host wrote a
        // second answer before this code 10 was read, the next code 10 finds none and
        // refuses, instead of reading the second answer twice. A file that still
        // holds the request is left for the host.
        if (lines.empty() || lines.front() != m_request) {
            std::error_code ignored;
            std::filesystem::remove(TxtFolder + "DL.Txt", ignored);
        }
    } catch (const std::exception& error) {
        AssertLog(std::string("DL.Txt not read; log-in refused: ") + error.what(), "Tlogin", kAnswerNotReadLocation);
    }
    forgetLongOwed();
    if (!m_waiting) {
        if (!m_owed.empty())
            m_owed.pop_back();
        m_answer = accepted ? kAccepted : kRefused;
        return;
    }
    ++m_heard;
    if (m_answer != kWaiting) // decided already: the next check says so
        return;
    // A refusal refuses, whoever's it is; an acceptance counts once every request
    // that may own it has been answered.
    if (!accepted)
        m_answer = kRefused;
    else if (m_heard > m_owed.size())
        m_answer = kAccepted;
}

void HostLogin::abandon()
{
    if (m_waiting && m_answer == kWaiting)
        m_answer = kRefused;
}

// The answers heard during the wait were the waiting request's and the owed ones',
// in an order nobody knows; those still to come are taken for the oldest requests',
// so that an answer the host never sends is forgotten soonest.
void HostLogin::settleOwed()
{
    m_owed.push_back(m_started);
    for (std::size_t i = 0; i < m_heard && !m_owed.empty(); ++i)
        m_owed.pop_back();
}

void HostLogin::forgetLongOwed()
{
    const double now = m_clock.nowMs();
    while (!m_owed.empty() && now - m_owed.front() > kOwedLoginAnswerMs)
        m_owed.pop_front();
}

} // namespace tavrin
