// Two base stations with their terminals on pty pairs, for the demo: writes
// serial-ports.map into the folder given, prints "ready", and has a few terminals
// place a request now and then until standard input closes. Every poll that tells
// a terminal a message waits (00 T ~T 03 FC FF) is printed as a trace line.

#include "tests/peers/basestation/BaseStationPeer.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>

namespace {

struct Station {
    const char* port;
    std::uint8_t terminals[3];
};

constexpr Station kStations[] = {{"Com1", {1, 2, 3}}, {"Com2", {5, 6, 0}}};
constexpr std::uint8_t kRequestType = 40;
constexpr std::uint8_t kMessageWaits = 0x03;

// The peers' threads print; outlives them (they are joined when main returns).
std::mutex printing;

std::string spacedHex(const std::string& frame)
{
    std::string hex = peers::hex(frame);
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2)
        out += (i ? " " : "") + hex.substr(i, 2);
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: demo_stations <program folder>\n");
        return 2;
    }
    peers::BaseStationPeer first;
    peers::BaseStationPeer second;
    peers::BaseStationPeer* stations[] = {&first, &second};
    std::ofstream map(std::string(argv[1]) + "/serial-ports.map", std::ios::trunc);
    for (int i = 0; i < 2; ++i) {
        const char* port = kStations[i].port;
        stations[i]->setResponder([port](const std::string& frame) {
            const auto T = static_cast<std::uint8_t>(frame.size() > 1 ? frame[1] : 0);
            if (frame == peers::bareFrame(T, kMessageWaits)) {
                std::lock_guard lock(printing);
                std::printf("trace %s poll %s (terminal %03u: a message waits)\n", port, spacedHex(frame).c_str(),
                    static_cast<unsigned>(T));
                std::fflush(stdout);
            }
            return std::string(); // the terminal's script answers
        });
        map << kStations[i].port << '=' << stations[i]->devicePath() << '\n';
        for (std::uint8_t T : kStations[i].terminals)
            if (T != 0)
                stations[i]->setTerminal(T, {});
    }
    map.close();
    std::printf("ready\n");
    std::fflush(stdout);
    for (int round = 0;; ++round) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (::poll(&input, 1, 1500) > 0) {
            char byte;
            if (::read(STDIN_FILENO, &byte, 1) <= 0)
                return 0;
        }
        const Station& station = kStations[round % 2];
        std::uint8_t T = station.terminals[(round / 2) % 2];
        char payload[16];
        std::snprintf(payload, sizeof payload, "%03u%02d", T, round % 100);
        stations[round % 2]->queueRequest(T, kRequestType, payload);
    }
}
