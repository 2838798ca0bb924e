#pragma once

// Doubles around the relay: a record of what the relay's outcomes give the terminal
// (as the polling thread sends it), a host that records its notices and may answer them by writing the answer
// file and posting the notice into the thread's queue, a relay whose file steps can
// be made to fail, and a fixture with its own exchange folder, log and terminal table
// that hands the relay a request and keeps its outcome.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/clock/Clock.h"
#include "platform/text/Gbk.h"
#include "terminal-manager/link/AssertLog.h"
#include "terminal-manager/link/LinkRecords.h"
#include "terminal-manager/link/ProgramLocation.h"
#include "terminal-manager/link/TerminalTable.h"
#include "terminal-manager/polling/ITransInter.h"
#include "terminal-manager/polling/ThreadMessageQueue.h"
#include "terminal-manager/relay/HostNotifier.h"
#include "terminal-manager/relay/TTransTxt_Duzi.h"
#include "terminal-manager/relay/TxtLists.h"
#include "tests/support/TempFolder.h"

namespace relay_test {

namespace fs = std::filesystem;

inline std::string gbk(const char* utf8) { return platform::text::utf8ToGbk(utf8); }

inline std::string bytes(const std::string& hex)
{
    std::string digits;
    for (char c : hex)
        if (c != ' ')
            digits += c;
    std::string out;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return out;
}

inline std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const fs::path& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// What the terminal gets from the relay's outcomes, one after the other.
class RecordedReplies {
public:
    void record(const tavrin::RelayOutcome& outcome)
    {
        using Kind = tavrin::RelayOutcome::Kind;
        switch (outcome.kind) {
        case Kind::Nothing:
            break;
        case Kind::Rows:
            rows = outcome.rows;
            ++packetSends;
            break;
        case Kind::Login:
            if (outcome.setsLogin)
                logins.push_back({outcome.waiterCode, outcome.waiterName});
            replies.push_back(outcome.frame);
            break;
        case Kind::Busy:
            texts.push_back(outcome.text);
            break;
        case Kind::Ack:
            replies.push_back(outcome.frame);
            break;
        }
    }

    struct Login {
        std::string code;
        std::string name;
    };
    std::vector<std::string> replies; // result frames and acknowledgements
    std::vector<std::string> texts; // the busy texts
    int packetSends = 0; // answers laid out into screens
    std::vector<tavrin::TTwoFlds> rows; // the last answer's rows
    std::vector<Login> logins;
};

struct Post {
    std::uint32_t message;
    std::int64_t wParam;
    std::int64_t lParam;
};

class ScriptedHost final : public tavrin::HostNotifier {
public:
    bool post(std::uint32_t message, std::int64_t wParam, std::int64_t lParam) override
    {
        posts.push_back({message, wParam, lParam});
        if (onPost)
            onPost(posts.back());
        return accepts;
    }

    std::vector<Post> posts;
    std::function<void(const Post&)> onPost;
    bool accepts = true;
};

// The relay in use, with file steps that fail on request.
class FaultyRelay final : public tavrin::TTransTxt_Duzi {
public:
    using TTransTxt_Duzi::TTransTxt_Duzi;
    bool failSaves = false;
    int saveAttempts = 0;
    int removeAttempts = 0;

protected:
    bool SaveRequestFile(
        const std::vector<std::string>& lines, const std::string& path, tavrin::FileAccess access) override
    {
        ++saveAttempts;
        return !failSaves && TTransTxt_Duzi::SaveRequestFile(lines, path, access);
    }
    bool RemoveAnswerFile(const std::string& path) override
    {
        ++removeAttempts;
        return TTransTxt_Duzi::RemoveAnswerFile(path);
    }
};

class RelayFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = m_temp.path();
        fs::create_directories(m_dir / "TXT");
        tavrin::setProgramPath((m_dir / "tavrin").string());
        tavrin::setLogClock(&m_clock);
        tavrin::TxtFolder = (m_dir / "TXT").string() + "/";
        m_relay.setQueue(&m_queue);
    }

    void TearDown() override
    {
        m_relay.setQueue(nullptr);
        tavrin::TxtFolder.clear();
        tavrin::setLogClock(nullptr);
        tavrin::setProgramPath("");
    }

    // The request of `type` of one terminal on one port, as the polling thread copies it.
    tavrin::RelayRequest& completeRequest(std::uint8_t type, const std::string& payload,
        const std::string& portName = "Com3", const std::string& number = "007")
    {
        m_request
            = {0, 0, portName, number, payload, type, tavrin::TerminalNumber(number), static_cast<int>(payload.size())};
        return m_request;
    }

    // Relays the request; the outcome is kept and recorded.
    const tavrin::RelayOutcome& relayRequest()
    {
        m_outcome = m_relay.Relay(m_request);
        m_link.record(m_outcome);
        return m_outcome;
    }

    fs::path txt(const std::string& name) const { return m_dir / "TXT" / name; }

    // The host answers a request of port digit d with these lines (GBK) after its notice.
    void answerWith(std::vector<std::string> lines, int digit = 3)
    {
        m_host.onPost = [this, lines, digit](const Post& post) {
            if (post.message != tavrin::WM_HOSTCMD || post.lParam != digit)
                return;
            ASSERT_TRUE(tavrin::SaveTxtList("R" + std::to_string(digit), lines));
            m_queue.post({tavrin::WM_HOSTCMD, 0, digit});
        };
    }

    std::string logText() const { return readFile(m_dir / "tavrin.txt"); }
    // A copy of the port records, to look at.
    std::vector<tavrin::TerminalTable::PortRecordCopy> ports() const { return m_table.CopyPortRecords(); }

    testsupport::TempFolder m_temp;
    fs::path m_dir;
    platform::clock::FakeClock m_clock;
    tavrin::TerminalTable m_table;
    tavrin::ThreadMessageQueue m_queue{m_clock};
    RecordedReplies m_link;
    ScriptedHost m_host;
    FaultyRelay m_relay{m_host, m_clock};
    tavrin::RelayRequest m_request;
    tavrin::RelayOutcome m_outcome;
};

} // namespace relay_test
