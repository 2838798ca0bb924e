#pragma once

// Doubles around the relay: a polling side that records the replies it is asked to
// send, a host that records its notices and may answer them by writing the answer
// file and posting the notice into the thread's queue, a relay whose file steps can
// be made to fail, and a fixture with its own exchange folder, link records and log.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "AssertLog.h"
#include "HostNotifier.h"
#include "IRelayLink.h"
#include "LinkRecords.h"
#include "ProgramLocation.h"
#include "TTransTxt_Duzi.h"
#include "TempFolder.h"
#include "ThreadMessageQueue.h"
#include "TxtLists.h"
#include "platform/clock/Clock.h"
#include "platform/text/Gbk.h"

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

class RecordingLink final : public tavrin::IRelayLink {
public:
    explicit RecordingLink(tavrin::ThreadMessageQueue& queue)
        : m_queue(queue)
    {
    }

    void SendReply(const std::string& frame) override { replies.push_back(frame); }
    void SendTextReply(std::string_view text) override { texts.emplace_back(text); }
    void SendCurrentPacket() override { ++packetSends; }
    int LayoutAnswerRows(const std::vector<tavrin::TTwoFlds>& lines, tavrin::TDcjXx& terminal) override
    {
        rows = lines;
        terminal.Packets.assign(lines.size(), "packet");
        return static_cast<int>(lines.size());
    }
    void SetTerminalLogin(int terminal, const std::string& code, const std::string& name) override
    {
        logins.push_back({terminal, code, name});
    }
    tavrin::ThreadMessageQueue& Queue() override { return m_queue; }

    struct Login {
        int terminal;
        std::string code;
        std::string name;
    };
    std::vector<std::string> replies;
    std::vector<std::string> texts;
    int packetSends = 0;
    std::vector<tavrin::TTwoFlds> rows;
    std::vector<Login> logins;

private:
    tavrin::ThreadMessageQueue& m_queue;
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
        tavrin::ResetLinkRecords();
        m_relay.attachLink(&m_link);
    }

    void TearDown() override
    {
        m_relay.attachLink(nullptr);
        tavrin::ResetLinkRecords();
        tavrin::TxtFolder.clear();
        tavrin::setLogClock(nullptr);
        tavrin::setProgramPath("");
    }

    // One port with one terminal whose request of `type` is complete.
    tavrin::TDcjXx& completeRequest(std::uint8_t type, const std::string& payload, const std::string& portName = "Com3",
        const std::string& number = "007")
    {
        tavrin::TMComDcj port;
        port.PortName = portName;
        port.Payload = payload;
        tavrin::TDcjXx terminal;
        terminal.No = number;
        terminal.RequestType = type;
        terminal.RecordLength = static_cast<int>(payload.size());
        port.Terminals.push_back(terminal);
        tavrin::Ports = {port};
        tavrin::CurrentPort = 0;
        return terminal0();
    }

    tavrin::TDcjXx& terminal0() { return tavrin::Ports.at(0).Terminals.at(0); }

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

    testsupport::TempFolder m_temp;
    fs::path m_dir;
    platform::clock::FakeClock m_clock;
    tavrin::ThreadMessageQueue m_queue{m_clock};
    RecordingLink m_link{m_queue};
    ScriptedHost m_host;
    FaultyRelay m_relay{m_host, m_clock};
};

} // namespace relay_test
