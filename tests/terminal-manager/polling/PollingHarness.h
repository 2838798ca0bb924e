#pragma once

// Test doubles around the polling thread: a relay that records what it is handed and
// may answer, a view that records the main-thread updates, main threads (inline, and
// a loop the test thread runs), and a fixture that gives each test its own terminal
// table, fake ports on a FakeClock and a folder for the assertion log.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock/Clock.h"
#include "platform/serial/FakePort.h"
#include "platform/serial/FakePortOpener.h"
#include "terminal-manager/link/AssertLog.h"
#include "terminal-manager/link/FrameCodec.h"
#include "terminal-manager/link/LinkClock.h"
#include "terminal-manager/link/LinkRecords.h"
#include "terminal-manager/link/ProgramLocation.h"
#include "terminal-manager/link/SerialLink.h"
#include "terminal-manager/link/TerminalTable.h"
#include "terminal-manager/polling/IMainThreadCalls.h"
#include "terminal-manager/polling/IPollingView.h"
#include "terminal-manager/polling/ITransInter.h"
#include "terminal-manager/polling/TReadThread.h"

#include "tests/support/TempFolder.h"
#include "tests/terminal-manager/link/RecordsForTests.h"
#include "tests/terminal-manager/polling/TestMainLoop.h"

namespace polling_test {

// "00 01 FE FF" <-> bytes.
inline std::string bytes(const std::string& hex)
{
    std::string out;
    std::string digits;
    for (char c : hex)
        if (c != ' ')
            digits += c;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return out;
}

inline std::string hex(std::string_view data)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : data) {
        if (!out.empty())
            out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// How often what occurs in text (the entries of a log, say).
inline std::size_t occurrences(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

inline std::string poll(int t) { return hex(tavrin::BuildShortFrame(static_cast<std::uint8_t>(t), 0)); }
inline std::string bare(int t, int k) { return hex(tavrin::BuildShortFrame(static_cast<std::uint8_t>(t), k)); }
inline std::string ack(int t) { return bare(t, 1); }
inline std::string nak(int t) { return bare(t, 2); }
inline std::string idle(int t) { return poll(t); }

// A terminal's request packet: 00 T ~T K ~K N count number text check FF.
inline std::string request(int t, int k, int count, int number, const std::string& text)
{
    std::string head{'\x00', static_cast<char>(t), static_cast<char>(255 - t), static_cast<char>(k),
        static_cast<char>(255 - k), static_cast<char>(count), static_cast<char>(number)};
    return hex(tavrin::CompleteFrame(head + text));
}

// The same packet with its check byte spoilt.
inline std::string badCheck(const std::string& frameHex)
{
    std::string frame = bytes(frameHex);
    char& check = frame[frame.size() - 2];
    check = static_cast<char>(check == 1 ? 2 : 1);
    return hex(frame);
}

inline std::string dataFrame(int t, int k, int count, int number, const std::string& text)
{
    return hex(tavrin::BuildDataFrame(static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(k),
        static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(number), text));
}

class RecordingRelay final : public tavrin::ITransInter {
public:
    struct Request {
        int port = 0;
        std::string terminal;
        int type = 0;
        std::string payload;
    };

    tavrin::RelayOutcome Relay(const tavrin::RelayRequest& request) override
    {
        requests.push_back({request.port, request.terminalNo, request.type, request.payload});
        tavrin::RelayOutcome outcome;
        if (nextOutcome) {
            outcome = *nextOutcome;
        } else if (!answer.empty()) {
            outcome.kind = tavrin::RelayOutcome::Kind::Rows;
            outcome.rows = answer;
        }
        if (onProcess)
            onProcess();
        return outcome;
    }
    bool RequestDownloadData(const tavrin::TerminalTable& /*table*/) override
    {
        ++downloadRequests;
        return downloadConfirmed;
    }
    bool ReadHotelName(std::string& name, platform::clock::LocalDateTime& now) override
    {
        if (onHotelName)
            onHotelName();
        if (!hotelKnown)
            return false;
        name = hotelName;
        now = clock ? clock->localNow() : platform::clock::LocalDateTime{};
        return true;
    }

    platform::clock::Clock* clock = nullptr;
    std::vector<tavrin::TTwoFlds> answer;
    std::optional<tavrin::RelayOutcome> nextOutcome; // given instead of the answer's rows
    std::vector<Request> requests;
    std::function<void()> onProcess;
    std::function<void()> onHotelName; // while the power-on reply's name is read
    std::string hotelName = "HOTEL1";
    bool hotelKnown = true;
    bool downloadConfirmed = false;
    int downloadRequests = 0;
};

// Takes the table's LinkLock as the real lists do: a synchronous call made while the
// polling thread holds the lock would hang here.
class RecordingView final : public tavrin::IPollingView {
public:
    explicit RecordingView(tavrin::TerminalTable& table)
        : m_table(table)
    {
    }
    void SyncTerminalList() override
    {
        tavrin::TerminalTable::Locked held = tavrin::RecordsForTests::lock(m_table);
        ++syncs;
    }
    void ShowTestResult(int terminal, int code) override
    {
        tavrin::TerminalTable::Locked held = tavrin::RecordsForTests::lock(m_table);
        testResults.emplace_back(terminal, code);
    }
    void ResetDownloadButton() override
    {
        tavrin::TerminalTable::Locked held = tavrin::RecordsForTests::lock(m_table);
        ++buttonResets;
    }

    std::atomic<int> syncs{0};
    std::vector<std::pair<int, int>> testResults;
    std::atomic<int> buttonResets{0};

private:
    tavrin::TerminalTable& m_table;
};

// Runs everything at once on the calling thread: for scenarios driven on one thread.
class InlineMainThread final : public tavrin::IMainThreadCalls {
public:
    void post(std::function<void()> task) override { task(); }
    bool call(std::function<void()> task) override
    {
        task();
        return true;
    }
};

// The test's own terminal table with one base station "Com1" and the given terminals
// on a FakePort (and more ports on request), the link on a FakeClock, the assertion
// log in a folder of the test's own.
class PollingFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = m_temp.path();
        std::filesystem::create_directories(m_dir);
        tavrin::setProgramPath((m_dir / "tavrin").string());
        tavrin::setLogClock(&clock);
        tavrin::setLinkClock(&clock);
        tavrin::setPortOpener(&opener);
        relay.clock = &clock;
    }
    void TearDown() override
    {
        thread.reset();
        steps.reset();
        tavrin::CloseAllPorts(m_table);
        tavrin::setPortOpener(nullptr);
        tavrin::setLinkClock(nullptr);
        tavrin::setLogClock(nullptr);
        tavrin::setProgramPath("");
    }

    // portClock: what the fake's scheduled input and waits run on (the FakeClock
    // unless a test runs the link on the system clock).
    std::shared_ptr<platform::serial::FakePort> addPort(
        const std::string& name, const std::vector<std::string>& numbers, platform::clock::Clock* portClock = nullptr)
    {
        auto port = std::make_shared<platform::serial::FakePort>(name, portClock ? portClock : &clock);
        opener.add(name, port);
        tavrin::TMComDcj record;
        record.PortName = name;
        for (const std::string& number : numbers) {
            tavrin::TDcjXx terminal;
            terminal.No = number;
            record.Terminals.push_back(terminal);
        }
        tavrin::TerminalTable::Locked held = records();
        held->Ports.push_back(record);
        return port;
    }

    // The steps alone, for a scenario that drives them on the test thread; the ports
    // and the port event are opened as the thread would open them.
    void createSteps(tavrin::IMainThreadCalls& mainThread)
    {
        steps = std::make_unique<tavrin::PollingSteps>(m_table, relay, mainThread, view);
        tavrin::CreatePortEvent(steps->Lines());
        tavrin::OpenAllPorts(m_table);
    }
    // The records, for a look or a change while no step runs.
    tavrin::TerminalTable::Locked records() { return tavrin::RecordsForTests::lock(m_table); }
    // The thread, which opens the ports itself and runs the steps from Start().
    void createThread(tavrin::IMainThreadCalls& mainThread)
    {
        thread = std::make_unique<tavrin::TReadThread>(m_table, relay, mainThread, view);
    }

public:
    // Plays the far side: every write is recorded, and the row's reply (empty for
    // silence) is pushed for the write with the same position.
    struct Exchange {
        std::string written;
        std::string reply;
    };

protected:
    void script(platform::serial::FakePort& port, const std::vector<Exchange>& exchanges)
    {
        m_exchanges = exchanges;
        m_writes.clear();
        m_writeTimes.clear();
        port.setResponder([this](platform::serial::FakePort& far, std::string_view written) {
            std::size_t index = m_writes.size();
            m_writes.push_back(hex(written));
            m_writeTimes.push_back(clock.nowMs());
            if (index < m_exchanges.size() && !m_exchanges[index].reply.empty())
                far.pushInput(bytes(m_exchanges[index].reply));
        });
    }
    // Steps the thread on this thread until every scripted write has happened.
    void runScript(int maxSteps = 20000)
    {
        for (int i = 0; i < maxSteps && m_writes.size() < m_exchanges.size(); ++i)
            steps->RunProtectedStep();
        std::vector<std::string> expected;
        for (const Exchange& exchange : m_exchanges)
            expected.push_back(exchange.written);
        EXPECT_EQ(m_writes, expected);
    }
    std::size_t writeCount() const { return m_writes.size(); }
    const std::vector<std::string>& writes() const { return m_writes; }
    // Clock time of each scripted write.
    const std::vector<double>& writeTimes() const { return m_writeTimes; }

    std::string logText() const
    {
        std::ifstream in(tavrin::logFilePath());
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    tavrin::TerminalTable m_table;
    platform::clock::FakeClock clock;
    platform::serial::FakePortOpener opener;
    RecordingRelay relay;
    RecordingView view{m_table};
    InlineMainThread inlineMain;
    std::unique_ptr<tavrin::PollingSteps> steps;
    std::unique_ptr<tavrin::TReadThread> thread;

private:
    testsupport::TempFolder m_temp;
    std::filesystem::path m_dir;
    std::vector<Exchange> m_exchanges;
    std::vector<std::string> m_writes;
    std::vector<double> m_writeTimes;
};

} // namespace polling_test
