// The polling thread end to end on the real clock: termios ports on pseudo-terminals,
// the base-station peer with its terminals on the far side, the recording relay.

#include "platform/serial/MappedPortOpener.h"
#include "tests/peers/basestation/BaseStationPeer.h"
#include "tests/support/StalledPty.h"
#include "tests/support/TempFolder.h"
#include "tests/terminal-manager/polling/PollingHarness.h"

using namespace polling_test;

namespace {

class PollingOverPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = m_temp.path();
        std::filesystem::create_directories(m_dir);
        tavrin::setProgramPath((m_dir / "tavrin").string());
        ASSERT_TRUE(peer.writePortMap(m_dir.string(), "Com1"));
        m_opener = std::make_unique<platform::serial::MappedPortOpener>(m_dir.string());
        tavrin::setPortOpener(m_opener.get());
        tavrin::TMComDcj station;
        station.PortName = "Com1";
        for (const char* number : {"001", "002", "003"}) {
            tavrin::TDcjXx terminal;
            terminal.No = number;
            station.Terminals.push_back(terminal);
        }
        m_table.ReplacePorts({station});
        relay.clock = &platform::clock::systemClock();
    }
    void TearDown() override
    {
        loop.close();
        if (thread) {
            EXPECT_TRUE(thread->Shutdown(5000));
        }
        thread.reset();
        tavrin::setPortOpener(nullptr);
        tavrin::setProgramPath("");
    }
    void start()
    {
        thread = std::make_unique<tavrin::TReadThread>(m_table, relay, loop, view);
        {
            tavrin::TerminalTable::Locked held = tavrin::RecordsForTests::lock(m_table);
            ASSERT_NE(held->Ports[0].Handle, nullptr);
        }
        thread->Start();
    }

    tavrin::TerminalTable m_table;
    peers::BaseStationPeer peer;
    RecordingRelay relay;
    RecordingView view{m_table};
    TestMainLoop loop;
    std::unique_ptr<tavrin::TReadThread> thread;

private:
    testsupport::TempFolder m_temp;
    std::filesystem::path m_dir;
    std::unique_ptr<platform::serial::MappedPortOpener> m_opener;
};

std::size_t countFrames(const std::vector<std::string>& frames, const std::string& frame)
{
    return static_cast<std::size_t>(std::count(frames.begin(), frames.end(), frame));
}

} // namespace

TEST_F(PollingOverPty, ThreePacketRequestIsRelayedAndTheReplyGoesOutScreenByScreen)
{
    std::string payload(120, 'p'); // three packets of 50, 50 and 20 bytes
    peer.queueRequest(1, 40, payload);
    peer.setTerminal(2, {});
    for (int i = 0; i < 15; ++i) // 300 bytes: six packets, the first screen of four
        relay.answer.push_back({"ROW" + std::to_string(i), ""});
    start();
    ASSERT_TRUE(loop.runUntil([&] {
        auto frames = peer.frames();
        return countFrames(frames, peers::pollFrame(2)) >= 1;
    }));
    std::vector<RecordingRelay::Request> requests;
    {
        // The polling thread is still running; the lock it takes again after the relay
        // orders what the relay recorded before this read.
        tavrin::TerminalTable::Locked held = tavrin::RecordsForTests::lock(m_table);
        requests = relay.requests;
    }
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].payload, payload);
    EXPECT_EQ(requests[0].type, 40);

    std::vector<std::string> frames = peer.frames();
    EXPECT_EQ(countFrames(frames, peers::bareFrame(1, 1)), 2u); // packets 1 and 2 acknowledged
    std::vector<std::string> replies;
    for (const std::string& f : frames)
        if (f.size() > 8 && static_cast<unsigned char>(f[1]) == 1 && static_cast<unsigned char>(f[3]) == 40)
            replies.push_back(f);
    ASSERT_EQ(replies.size(), 4u); // one screen, then the next terminal
    for (std::size_t i = 0; i < replies.size(); ++i) {
        EXPECT_EQ(static_cast<unsigned char>(replies[i][6]), 6);
        EXPECT_EQ(static_cast<unsigned char>(replies[i][7]), i + 1);
    }
}

TEST_F(PollingOverPty, LinkTestPassCountsEchoesAndSilence)
{
    peer.setTerminal(1, {});
    peer.setMode(3, peers::TerminalMode::Silent);
    start();
    // As the test page does: the port and the terminals first, then the mode.
    m_table.SetModePort("com1");
    m_table.SetTickedTerminals({1, 3});
    m_table.SetThreadMode(tavrin::ThreadModeValue::LinkTest);
    ASSERT_TRUE(loop.runUntil([&] { return view.testResults.size() >= 6; }));
    m_table.SetThreadMode(tavrin::ThreadModeValue::Polling);
    // The first read of the first pass may still meet the idle answer to the last
    // poll (the single-port write does not purge); passes two and three are clean.
    std::vector<std::pair<int, int>> later(view.testResults.begin() + 2, view.testResults.begin() + 6);
    std::vector<std::pair<int, int>> expected = {{1, 5}, {3, 17}, {1, 5}, {3, 17}};
    EXPECT_EQ(later, expected);
    // Polling goes on where it stopped.
    std::size_t framesAtStop = peer.frames().size();
    ASSERT_TRUE(loop.runUntil([&] {
        auto frames = peer.frames();
        return frames.size() > framesAtStop + 3 && frames.back().size() == 4;
    }));
}

namespace {

// When each poll of terminal T reached the station, real time in ms.
class PollTimes {
public:
    void watch(peers::BaseStationPeer& station, std::uint8_t T)
    {
        station.setResponder([this, T](const std::string& frame) {
            if (frame == peers::pollFrame(T)) {
                std::lock_guard guard(m_mutex);
                m_times.push_back(platform::clock::systemClock().nowMs());
            }
            return std::string(); // the script answers: the idle answer
        });
    }
    std::size_t count() const
    {
        std::lock_guard guard(m_mutex);
        return m_times.size();
    }
    double longestGap() const
    {
        std::lock_guard guard(m_mutex);
        double longest = 0;
        for (std::size_t i = 1; i < m_times.size(); ++i)
            longest = std::max(longest, m_times[i] - m_times[i - 1]);
        return longest;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<double> m_times;
};

} // namespace

// Three stations, the third on a line whose far side has stopped reading (its buffer
// full): the thread writes to it without waiting, so the terminals of the other two,
// which answer every poll at once, go on being polled as often as ever, and the stuck
// line's failure is logged once, when its first frame reaches the write limit.
TEST(PollingOverPtys, ALineWhoseFarSideStopsReadingHoldsUpNoOtherPort)
{
    testsupport::TempFolder folder;
    const std::filesystem::path dir = folder.path();
    tavrin::setProgramPath((dir / "tavrin").string());
    peers::BaseStationPeer first;
    peers::BaseStationPeer second;
    testsupport::StalledPty stalled;
    ASSERT_TRUE(stalled.open());
    std::ofstream(dir / "serial-ports.map") << "Com1=" << first.devicePath() << "\nCom2=" << second.devicePath()
                                            << "\nCom3=" << stalled.devicePath() << "\n";
    platform::serial::MappedPortOpener opener(dir.string());
    tavrin::setPortOpener(&opener);
    first.setTerminal(1, {});
    second.setTerminal(2, {});
    PollTimes firstPolls;
    PollTimes secondPolls;
    firstPolls.watch(first, 1);
    secondPolls.watch(second, 2);

    tavrin::TerminalTable table;
    std::vector<tavrin::TMComDcj> stations;
    for (const auto& [name, number] : {std::pair{"Com1", "001"}, {"Com2", "002"}, {"Com3", "003"}}) {
        tavrin::TMComDcj& station = stations.emplace_back();
        station.PortName = name;
        station.Terminals.emplace_back().No = number;
    }
    table.ReplacePorts(std::move(stations));
    RecordingRelay relay;
    relay.clock = &platform::clock::systemClock();
    RecordingView view{table};
    TestMainLoop loop;
    auto log = [] { return testsupport::readFile(tavrin::logFilePath()); };
    {
        tavrin::TReadThread thread(table, relay, loop, view);
        {
            tavrin::TerminalTable::Locked held = tavrin::RecordsForTests::lock(table);
            ASSERT_NE(held->Ports[2].Handle, nullptr);
        }
        thread.Start();
        EXPECT_TRUE(loop.runUntil([&] { return log().find("write timed out") != std::string::npos; }, 30000));
        loop.runFor(1000);
        loop.close();
        EXPECT_TRUE(thread.Shutdown(5000));
    }
    const std::string entries = log();
    tavrin::CloseAllPorts(table);
    tavrin::setPortOpener(nullptr);
    tavrin::setProgramPath("");

    // Each poll costs the answer and the answer wait of silence after it (some 75 ms);
    // a write that waited for the stuck line would leave a gap of its 5 s write limit.
    for (const PollTimes* polls : {&firstPolls, &secondPolls}) {
        EXPECT_GT(polls->count(), 20u);
        EXPECT_LT(polls->longestGap(), 2500) << "the other ports waited for the stuck line";
    }
    EXPECT_EQ(occurrences(entries, "write timed out on " + stalled.devicePath()), 1u) << entries;
}
