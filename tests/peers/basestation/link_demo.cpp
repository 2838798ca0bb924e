// The link layer at work before tavrin itself can run: one base station on a
// pseudo-terminal (the peer), four terminals behind it, polled one after the other
// over the real serial code, with every frame shown in the program's hex trace.

#include "tests/peers/basestation/BaseStationPeer.h"

#include "platform/clock/Clock.h"
#include "platform/text/Gbk.h"
#include "terminal-manager/link/FrameCodec.h"
#include "terminal-manager/link/LinkRecords.h"
#include "terminal-manager/link/ProgramLocation.h"
#include "terminal-manager/link/SerialLink.h"
#include "terminal-manager/link/TerminalTable.h"
#include "terminal-manager/link/ThreadLines.h"
#include "terminal-manager/link/TraceSink.h"
#include "tests/terminal-manager/link/RecordsForTests.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace tavrin;
using platform::text::gbkToUtf8;
using platform::text::utf8ToGbk;

namespace {

class PrintedTrace final : public TraceSink {
public:
    void traceLine(std::string line) override { std::printf("    %s\n", gbkToUtf8(line).c_str()); }
};

void say(const std::string& text) { std::printf("%s\n", text.c_str()); }

// The table and the polling thread's own side of its lines, which this program plays.
struct Link {
    TerminalTable table;
    ThreadLines lines{table};
};

// The line of port 0, copied out of its record under the lock as the polling cycle does.
PortHandle port(Link& link)
{
    TerminalTable::Locked records = RecordsForTests::lock(link.table);
    return records->Ports.empty() ? PortHandle() : records->Ports[0].Handle;
}

// One frame from port 0 by the polling cycle's single-byte reads; empty after
// WaitTime of silence.
std::string receive(Link& link)
{
    std::string collected;
    auto& clock = platform::clock::systemClock();
    const double waitTime = link.table.WaitTime();
    double last = clock.nowMs();
    while (clock.nowMs() - last <= waitTime) {
        std::string byte = PortReadByte(link.lines, port(link));
        if (byte.empty()) {
            WaitForAnyInput(link.table, link.lines, last + waitTime - clock.nowMs() + 1);
            continue;
        }
        last = clock.nowMs();
        if (byte[0] == '\0')
            collected.assign(1, '\0');
        else if (!collected.empty()) {
            collected += byte;
            if (byte[0] == '\xFF')
                return collected;
        }
    }
    return {};
}

void send(Link& link, const std::string& frame)
{
    PortHandle handle = port(link);
    PortWrite(link.lines, handle, frame, "Com1");
}

void serveTerminal(Link& link, std::uint8_t T)
{
    send(link, BuildShortFrame(T, 0));
    std::string request;
    for (int naks = 0;;) {
        std::string frame = receive(link);
        std::uint8_t K = 255;
        std::string payload;
        if (!ParseFrame(T, frame, "RxCom1", K, payload)) {
            say(frame.empty() ? "  no answer" : "  bad frame");
            return;
        }
        if (K == kTypeIdle) {
            say("  idle: nothing to report");
            return;
        }
        if (K == kTypeNak) {
            if (++naks > 2) {
                say("  NAK after NAK: on to the next terminal");
                return;
            }
            send(link, BuildShortFrame(T, 0));
            continue;
        }
        request += payload.substr(2);
        if (payload[0] != payload[1]) {
            send(link, BuildShortFrame(T, kTypeAck));
            continue;
        }
        say("  request of type " + std::to_string(K) + ": " + gbkToUtf8(request));
        send(link, BuildDataFrame(T, K, 1, 1, utf8ToGbk("已下单, 谢谢")));
        std::string ack = receive(link);
        ParseFrame(T, ack, "RxCom1", K, payload);
        say(K == kTypeAck ? "  reply acknowledged" : "  reply not acknowledged");
        return;
    }
}

} // namespace

int main()
{
    std::string folder = (std::filesystem::temp_directory_path() / "link-demo-XXXXXX").string();
    if (!::mkdtemp(folder.data()))
        return 1;
    setProgramPath(folder + "/tavrin");

    peers::BaseStationPeer peer;
    peer.writePortMap(folder, "Com1");
    peer.setTerminal(1, {});
    peer.setMode(2, peers::TerminalMode::Silent);
    peer.setTerminal(3, {});
    peer.queueRequest(3, 18, utf8ToGbk("01桌: 宫保鸡丁 x2, 鱼香肉丝 x1, 米饭 x3"), 30);
    peer.setMode(4, peers::TerminalMode::Nak);
    say("Base station on " + peer.devicePath() + " (Com1 in " + folder + "/serial-ports.map)");

    Link link;
    PrintedTrace trace;
    TraceMemo = &trace;
    TMComDcj station;
    station.PortName = "Com1";
    for (const char* no : {"001", "002", "003", "004"}) {
        TDcjXx terminal;
        terminal.No = no;
        station.Terminals.push_back(terminal);
    }
    link.table.ReplacePorts({station});
    OpenAllPorts(link.table);
    if (!port(link))
        return 1;

    for (const TDcjXx& terminal : station.Terminals) {
        say("Terminal " + terminal.No + ":");
        serveTerminal(link, TerminalNumber(terminal));
    }

    say("Link test frame to terminal 001 (single-port operations):");
    SelectPort(link.table, link.lines, "COM1");
    std::string test{'\0', '\x01', '\xFE', '\x55', '\xAA', '\x01'};
    for (int i = 1; i <= 0x34; ++i)
        test += static_cast<char>(i);
    bool answered = SendAndWait(link.lines, CompleteFrame(test), 3);
    say(answered ? "  echoed" : "  not answered");

    TraceMemo = nullptr;
    CloseAllPorts(link.table, link.lines);
    std::filesystem::remove_all(folder);
    return answered ? 0 : 1;
}
