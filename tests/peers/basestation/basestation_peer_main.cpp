// The base-station peer as a program of its own, for a tavrin running as a
// separate process (demos, manual tests):
//
//   basestation-peer --map-folder DIR --port Com1 [--trace]
//                    [--terminal N[:answer|:nak|:silent]]... [--request N:K:TEXT]...
//
// It writes DIR/serial-ports.map with the port name, prints "device <path>" on
// standard output, answers as the scripted terminals (TEXT is UTF-8 and sent as
// GBK in packets of 50 bytes) and, with --trace, prints every frame it receives in
// hex. It runs until SIGINT or SIGTERM.

#include "BaseStationPeer.h"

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
        "[--terminal N[:answer|:nak|:silent]]... [--request N:K:TEXT]...\n");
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

bool addTerminal(peers::BaseStationPeer& peer, const std::string& spec)
{
    size_t colon = spec.find(':');
    int T = 0;
    if (!terminalNumber(spec.substr(0, colon), T))
        return false;
    std::string mode = colon == std::string::npos ? "answer" : spec.substr(colon + 1);
    peer.setTerminal(static_cast<std::uint8_t>(T), {});
    if (mode == "nak")
        peer.setMode(static_cast<std::uint8_t>(T), peers::TerminalMode::Nak);
    else if (mode == "silent")
        peer.setMode(static_cast<std::uint8_t>(T), peers::TerminalMode::Silent);
    else if (mode != "answer")
        return false;
    return true;
}

bool addRequest(peers::BaseStationPeer& peer, const std::string& spec)
{
    size_t first = spec.find(':');
    size_t second = first == std::string::npos ? first : spec.find(':', first + 1);
    int T = 0;
    int K = 0;
    if (second == std::string::npos || !terminalNumber(spec.substr(0, first), T)
        || !terminalNumber(spec.substr(first + 1, second - first - 1), K) || K > 200)
        return false;
    peer.queueRequest(
        static_cast<std::uint8_t>(T), static_cast<std::uint8_t>(K), platform::text::utf8ToGbk(spec.substr(second + 1)));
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
