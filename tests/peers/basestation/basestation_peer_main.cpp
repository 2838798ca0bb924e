// The base-station peer as a program of its own, for a tavrin running as a
// separate process (demos, manual tests):
//
//   basestation-peer --map-folder DIR --port Com1 [--trace]
//                    [--terminal N[:answer|:nak|:silent]]... [--request N:K:TEXT]...
//                    [--download N[,noack][,noend][,fail=COUNT][,failure=KIND][,category=C]]...
//                    [--line BAUD[:CONFIRM_MS]]
//
// It writes DIR/serial-ports.map with the port name, prints "device <path>" on
// standard output, answers as the scripted terminals (TEXT is UTF-8 and sent as
// GBK in packets of 50 bytes) and, with --trace, prints every frame it receives in
// hex. --download makes terminal N take menu-data downloads: noack leaves the notice
// unanswered, noend the end frame, fail=COUNT fails the first COUNT polls of each
// record (of category index C only, with category=C) with KIND nak, 33, idle, silent
// or broken (nak when not given). --line paces the line at BAUD (10 bits a byte)
// with CONFIRM_MS before each answer. It runs until SIGINT or SIGTERM.

#include "tests/peers/basestation/BaseStationPeer.h"

#include "platform/text/Gbk.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int usage()
{
    std::fprintf(stderr,
        "usage: basestation-peer --map-folder DIR --port ComN [--trace] "
        "[--terminal N[:answer|:nak|:silent]]... [--request N:K:TEXT]... "
        "[--download N[,noack][,noend][,fail=COUNT][,failure=KIND][,category=C]]... [--line BAUD[:CONFIRM_MS]]\n");
    return 2;
}

bool terminalNumber(const std::string& text, int& number)
{
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || value < 1 || value > 254)
        return false;
    number = static_cast<int>(value);
    return true;
}

bool addTerminal(peers::BaseStationPeer& peer, const std::string& option)
{
    size_t colon = option.find(':');
    int T = 0;
    if (!terminalNumber(option.substr(0, colon), T))
        return false;
    std::string mode = colon == std::string::npos ? "answer" : option.substr(colon + 1);
    peer.setTerminal(static_cast<std::uint8_t>(T), {});
    if (mode == "nak")
        peer.setMode(static_cast<std::uint8_t>(T), peers::TerminalMode::Nak);
    else if (mode == "silent")
        peer.setMode(static_cast<std::uint8_t>(T), peers::TerminalMode::Silent);
    else if (mode != "answer")
        return false;
    return true;
}

bool addRequest(peers::BaseStationPeer& peer, const std::string& option)
{
    size_t first = option.find(':');
    size_t second = first == std::string::npos ? first : option.find(':', first + 1);
    int T = 0;
    int K = 0;
    if (second == std::string::npos || !terminalNumber(option.substr(0, first), T)
        || !terminalNumber(option.substr(first + 1, second - first - 1), K) || K > 200)
        return false;
    peer.queueRequest(static_cast<std::uint8_t>(T), static_cast<std::uint8_t>(K),
        platform::text::utf8ToGbk(option.substr(second + 1)));
    return true;
}

bool count(const std::string& text, int& value)
{
    char* end = nullptr;
    long parsed = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || parsed < 0 || parsed > 100000)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

bool failureKind(const std::string& text, peers::PollFailure& kind)
{
    const std::pair<const char*, peers::PollFailure> kinds[] = {{"nak", peers::PollFailure::Nak},
        {"33", peers::PollFailure::StorageError}, {"idle", peers::PollFailure::Idle},
        {"silent", peers::PollFailure::Silence}, {"broken", peers::PollFailure::Broken}};
    for (const auto& [name, value] : kinds) {
        if (text == name) {
            kind = value;
            return true;
        }
    }
    return false;
}

bool addDownload(peers::BaseStationPeer& peer, const std::string& option)
{
    size_t comma = option.find(',');
    int T = 0;
    if (!terminalNumber(option.substr(0, comma), T))
        return false;
    peers::DownloadScript script;
    while (comma != std::string::npos) {
        size_t next = option.find(',', comma + 1);
        std::string item = option.substr(comma + 1, next == std::string::npos ? next : next - comma - 1);
        comma = next;
        if (item == "noack")
            script.ackNotice = false;
        else if (item == "noend")
            script.ackEnd = false;
        else if (item.rfind("fail=", 0) == 0 && count(item.substr(5), script.failPolls))
            continue;
        else if (item.rfind("failure=", 0) == 0 && failureKind(item.substr(8), script.failure))
            continue;
        else if (item.rfind("category=", 0) == 0 && count(item.substr(9), script.failCategory))
            continue;
        else
            return false;
    }
    peer.setDownload(static_cast<std::uint8_t>(T), script);
    return true;
}

bool setLine(peers::BaseStationPeer& peer, const std::string& option)
{
    size_t colon = option.find(':');
    int baud = 0;
    int delay = 0;
    if (!count(option.substr(0, colon), baud)
        || (colon != std::string::npos && !count(option.substr(colon + 1), delay)))
        return false;
    peer.setLine(baud, delay);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Blocked before the peer's thread starts, so only sigwait below sees them.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    peers::BaseStationPeer peer;
    std::string folder;
    std::string port;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (arg == "--trace") {
            peer.setResponder([](const std::string& frame) {
                std::printf("%s\n", peers::hex(frame).c_str());
                std::fflush(stdout);
                return std::string();
            });
        } else if (arg == "--map-folder" && hasValue) {
            folder = argv[++i];
        } else if (arg == "--port" && hasValue) {
            port = argv[++i];
        } else if (arg == "--terminal" && hasValue) {
            if (!addTerminal(peer, argv[++i]))
                return usage();
        } else if (arg == "--download" && hasValue) {
            if (!addDownload(peer, argv[++i]))
                return usage();
        } else if (arg == "--line" && hasValue) {
            if (!setLine(peer, argv[++i]))
                return usage();
        } else if (arg == "--request" && hasValue) {
            if (!addRequest(peer, argv[++i]))
                return usage();
        } else {
            return usage();
        }
    }
    if (folder.empty() || port.empty())
        return usage();
    if (!peer.writePortMap(folder, port)) {
        std::fprintf(stderr, "cannot write %s/serial-ports.map\n", folder.c_str());
        return 1;
    }
    std::printf("device %s\n", peer.devicePath().c_str());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stopSignals, &signal);
    return 0;
}
