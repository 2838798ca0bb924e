// tavrin's own set-up and loop (runTavrin, what main calls) with the test host and
// base stations on ptys, while the host takes its time over each request: whatever a
// terminal sends while another port's request is with the host is read once the
// thread comes back to its port, so no request and no acknowledgement is lost; and a
// line whose far side has stopped reading holds up no other port.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>

#include <gtest/gtest.h>

#include "terminal-manager/app/TerminalSettings.h"
#include "terminal-manager/app/Tmystream.h"
#include "terminal-manager/gui/TMainFrm.h"
#include "terminal-manager/link/AssertLog.h"
#include "tests/peers/basestation/BaseStationPeer.h"
#include "tests/peers/host/HostPeerProcess.h"
#include "tests/support/StalledPty.h"
#include "tests/support/TempFolder.h"
#include "tests/terminal-manager/gui/TavrinRun.h"

namespace {

using Clock = std::chrono::steady_clock;

using tavrintest::closeMainForm;

// The answer wait as the settings page stores it in tavrin.dat.
void storeAnswerWait(const tavrintest::ProgramFolder& dir, int ms)
{
    tavrin::Tmystream settings((dir.path() / "tavrin.dat").string(), tavrin::Tmystream::Mode::ReadWrite);
    settings.WriteSetting(tavrin::settingKeyName(tavrin::SettingKey::AnswerWaitTime), std::to_string(ms));
}

// Station n on Com<n>, at the n-th of devices, with its terminal 00n, in the host's
// lists and the port map.
void writeStations(
    host_peer::HostPeerProcess& host, const tavrintest::ProgramFolder& dir, const std::vector<std::string>& devices)
{
    std::string stationLines;
    std::string terminalLines;
    std::ofstream map(dir.path() / "serial-ports.map");
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        stationLines += std::string(stationLines.empty() ? "" : ", ") + "\"" + n + "主机Com" + n + "\"";
        terminalLines += std::string(terminalLines.empty() ? "" : ", ") + "\"00" + n + " 大厅 " + n + "\"";
        map << "Com" << n << "=" << devices[i] << "\n";
    }
    ASSERT_TRUE(host.call(R"({"cmd": "write", "name": "基站", "lines": [)" + stationLines + "]}"));
    ASSERT_TRUE(host.call(R"({"cmd": "write", "name": "点菜机", "lines": [)" + terminalLines + "]}"));
}

// The host's request event that carries text (a payload), within timeoutMs.
bool hostGot(host_peer::HostPeerProcess& host, const std::string& text, int timeoutMs)
{
    return host
        .waitLine(
            [&text](const std::string& line) {
                return host_peer::hasField(line, "event", "\"request\"") && line.find(text) != std::string::npos;
            },
            timeoutMs)
        .has_value();
}

bool eventually(const std::function<bool()>& done, int timeoutMs = 20000)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::vector<std::string> devicesOf(const std::vector<std::unique_ptr<peers::BaseStationPeer>>& stations)
{
    std::vector<std::string> devices;
    for (const auto& station : stations)
        devices.push_back(station->devicePath());
    return devices;
}

// A terminal that answers each of its polls, 30 ms late, with a request of its own
// until it is stopped, then with the idle answer, and takes each reply; it notes when
// it was polled. Its state is shared with the station's responder, which may still
// run while the test ends.
class RequestingTerminal {
public:
    RequestingTerminal(peers::BaseStationPeer& station, std::uint8_t T)
    {
        station.setTerminal(T, {});
        station.setLine(0, 30);
        station.setResponder([state = m_state, T, count = 0](const std::string& frame) mutable -> std::string {
            if (frame == peers::pollFrame(T)) {
                std::lock_guard guard(state->mutex);
                state->polls.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count());
                if (!state->asking)
                    return {}; // the idle answer
                char payload[16];
                std::snprintf(payload, sizeof payload, "P%u%05d", T, ++count);
                state->sent.push_back(payload);
                return peers::dataFrame(T, 40, std::string("\x01\x01", 2) + payload);
            }
            if (frame.size() > 8 && static_cast<unsigned char>(frame[3]) == 40)
                return peers::bareFrame(T, 1); // the reply taken
            return {};
        });
    }
    // Stops asking; the requests sent.
    std::vector<std::string> stop()
    {
        std::lock_guard guard(m_state->mutex);
        m_state->asking = false;
        return m_state->sent;
    }
    std::vector<double> pollTimes() const
    {
        std::lock_guard guard(m_state->mutex);
        return m_state->polls;
    }

private:
    struct State {
        std::mutex mutex;
        bool asking = true;
        std::vector<std::string> sent;
        std::vector<double> polls;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// Lets `span` pass while reading the host's events: a host whose event pipe fills up
// stops answering, and that would be no stall of tavrin's.
void readHostEventsFor(host_peer::HostPeerProcess& host, std::chrono::milliseconds span)
{
    const auto end = Clock::now() + span;
    while (Clock::now() < end)
        host.waitLine([](const std::string&) { return false; }, 100);
}

// Those of the requests that do not reach the host within 30 s in all (what is still on
// its way has the host's delay for each request before it).
std::vector<std::string> missingAtHost(host_peer::HostPeerProcess& host, const std::vector<std::string>& requests)
{
    std::vector<std::string> missing;
    auto deadline = Clock::now() + std::chrono::seconds(30);
    for (const std::string& payload : requests) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (!hostGot(host, payload, static_cast<int>(std::max<long long>(left, 1))))
            missing.push_back(payload);
    }
    return missing;
}

std::size_t framesTo(const peers::BaseStationPeer& station, const std::string& frame)
{
    std::vector<std::string> frames = station.frames();
    return static_cast<std::size_t>(std::count(frames.begin(), frames.end(), frame));
}

} // namespace

// Com2's terminal sends a request while Com1's is with the host (1.5 s, longer than
// the answer wait of 1 s): it reaches the host. Then Com2's terminal acknowledges its
// reply while Com1's next request is with the host: the acknowledgement is taken, and
// the next thing Com2 gets is the poll of its terminal, not the reply again.
TEST(TavrinPolling, WhatComesWhileAnotherPortsRequestIsWithTheHostIsTaken)
{
    tavrintest::ProgramFolder dir("tavrin_polling");
    storeAnswerWait(dir, 1000);
    host_peer::HostPeerProcess host(HOST_PEER_SCRIPT, dir.messageFolder(), dir.exchange());
    ASSERT_NE(host.handle(), 0);
    std::vector<std::unique_ptr<peers::BaseStationPeer>> stations;
    stations.push_back(std::make_unique<peers::BaseStationPeer>());
    stations.push_back(std::make_unique<peers::BaseStationPeer>());
    writeStations(host, dir, devicesOf(stations));
    ASSERT_TRUE(host.call(R"({"cmd": "answers", "table": {"ZSCP": ["OK"]}, "delay": 1.5})"));
    peers::BaseStationPeer& com1 = *stations[0];
    peers::BaseStationPeer& com2 = *stations[1];
    com1.setTerminal(1, {}); // answers polls and acknowledges what it gets
    com2.setTerminal(2, {});
    com2.setMode(2, peers::TerminalMode::Silent); // speaks only when the test makes it

    const std::string reply2 = peers::dataFrame(2, 40, std::string("\x01\x01", 2) + "OK                  ");
    bool requestTaken = false;
    std::size_t framesAtAck = 0;
    std::string lastBeforeAck;
    std::vector<std::string> afterAck;
    std::thread driver([&] {
        if (!host.waitEvent("announced", 20000) || !eventually([&] { return framesTo(com2, peers::pollFrame(2)) > 0; }))
            return closeMainForm();
        com1.queueRequest(1, 40, "FIRST01");
        if (!hostGot(host, "FIRST01", 20000))
            return closeMainForm();
        com2.raw(peers::dataFrame(2, 40, std::string("\x01\x01", 2) + "SECOND2"));
        // Com1's terminal has its next request ready for its next poll, which comes
        // right after the reply to Com2.
        com1.queueRequest(1, 40, "THIRD03");
        requestTaken = hostGot(host, "SECOND2", 20000);
        if (!requestTaken || !hostGot(host, "THIRD03", 20000))
            return closeMainForm();
        std::vector<std::string> frames = com2.frames();
        framesAtAck = frames.size();
        lastBeforeAck = frames.empty() ? "" : frames.back();
        com2.raw(peers::bareFrame(2, 1));
        eventually([&] { return com2.frames().size() > framesAtAck; });
        frames = com2.frames();
        afterAck.assign(frames.begin() + static_cast<std::ptrdiff_t>(framesAtAck), frames.end());
        closeMainForm();
    });
    int status = dir.run(host.handle());
    driver.join();
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(requestTaken) << "the request sent while another port's was relayed never reached the host";
    ASSERT_EQ(lastBeforeAck, reply2) << "Com2 was to wait for the acknowledgement of its reply";
    ASSERT_FALSE(afterAck.empty());
    EXPECT_EQ(afterAck.front(), peers::pollFrame(2))
        << "sent after the acknowledgement: " << peers::hex(afterAck.front());
}

// Eight stations whose terminals answer every poll, 30 ms late, with a request of their
// own, while the host takes 400 ms over each (longer than the answer wait of 300 ms):
// every request reaches the host.
TEST(TavrinPolling, EveryRequestOfEightBusyPortsReachesTheHost)
{
    tavrintest::ProgramFolder dir("tavrin_polling8");
    storeAnswerWait(dir, 300);
    host_peer::HostPeerProcess host(HOST_PEER_SCRIPT, dir.messageFolder(), dir.exchange());
    ASSERT_NE(host.handle(), 0);
    std::vector<std::unique_ptr<peers::BaseStationPeer>> stations;
    for (int i = 0; i < 8; ++i)
        stations.push_back(std::make_unique<peers::BaseStationPeer>());
    writeStations(host, dir, devicesOf(stations));
    ASSERT_TRUE(host.call(R"({"cmd": "answers", "table": {"ZSCP": ["OK"]}, "delay": 0.4})"));

    std::vector<RequestingTerminal> terminals;
    for (std::size_t i = 0; i < stations.size(); ++i)
        terminals.emplace_back(*stations[i], static_cast<std::uint8_t>(i + 1));
    std::vector<std::string> missing;
    std::size_t asked = 0;
    std::thread driver([&] {
        if (!host.waitEvent("announced", 20000))
            return closeMainForm();
        readHostEventsFor(host, std::chrono::seconds(6));
        std::vector<std::string> requests;
        for (RequestingTerminal& terminal : terminals) {
            std::vector<std::string> sent = terminal.stop();
            requests.insert(requests.end(), sent.begin(), sent.end());
        }
        asked = requests.size();
        missing = missingAtHost(host, requests);
        closeMainForm();
    });
    int status = dir.run(host.handle());
    driver.join();
    EXPECT_EQ(status, 0);
    EXPECT_GE(asked, 8u);
    std::string list;
    for (const std::string& payload : missing)
        list += payload + " ";
    EXPECT_TRUE(missing.empty()) << missing.size() << " of " << asked << " requests never reached the host: " << list;
}

// Com1's line has stopped taking bytes (its far side reads nothing and its buffer is
// full) while Com2's terminal answers every poll, 30 ms late, with a request: for 8 s,
// longer than a line's 5 s write limit, Com2 goes on being polled as often as ever,
// every request it sent reaches the host, and the stuck line is logged once.
TEST(TavrinPolling, ALineThatStoppedTakingBytesHoldsUpNoOtherPort)
{
    tavrintest::ProgramFolder dir("tavrin_polling_stuck");
    storeAnswerWait(dir, 300);
    host_peer::HostPeerProcess host(HOST_PEER_SCRIPT, dir.messageFolder(), dir.exchange());
    ASSERT_NE(host.handle(), 0);
    testsupport::StalledPty stuck;
    ASSERT_TRUE(stuck.open());
    peers::BaseStationPeer com2;
    writeStations(host, dir, {stuck.devicePath(), com2.devicePath()});
    ASSERT_TRUE(host.call(R"({"cmd": "answers", "table": {"ZSCP": ["OK"]}})"));

    RequestingTerminal terminal(com2, 2);
    std::vector<std::string> missing;
    std::size_t asked = 0;
    std::thread driver([&] {
        if (!host.waitEvent("announced", 20000))
            return closeMainForm();
        readHostEventsFor(host, std::chrono::seconds(8));
        const std::vector<std::string> requests = terminal.stop();
        asked = requests.size();
        missing = missingAtHost(host, requests);
        closeMainForm();
    });
    int status = dir.run(host.handle());
    driver.join();
    EXPECT_EQ(status, 0);

    const std::vector<double> polls = terminal.pollTimes();
    double longestGap = 0;
    std::string times;
    for (std::size_t i = 0; i < polls.size(); ++i) {
        if (i > 0)
            longestGap = std::max(longestGap, polls[i] - polls[i - 1]);
        times += std::to_string(static_cast<long>(polls[i] - polls.front())) + " ";
    }
    // A port held up by the stuck line would be polled once a write limit (5 s), two or
    // three times in the 8 s; a loaded machine under the sanitizers polls it some 20 times.
    EXPECT_GT(polls.size(), 10u);
    EXPECT_LT(longestGap, 2500) << "Com2 waited for the stuck line; polled at (ms): " << times;
    EXPECT_GE(asked, 10u);
    EXPECT_TRUE(missing.empty()) << missing.size() << " of " << asked << " requests never reached the host";
    const std::string log = testsupport::readFile(tavrin::logFilePath());
    std::size_t timedOut = 0;
    for (auto at = log.find("write timed out"); at != std::string::npos; at = log.find("write timed out", at + 1))
        ++timedOut;
    EXPECT_EQ(timedOut, 1u) << log;
}
