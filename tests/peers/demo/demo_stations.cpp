// Two base stations with their terminals on pty pairs, for the demo: writes
// serial-ports.map into the folder given, prints "ready", and has a few terminals
// place a request now and then until standard input closes.

#include "BaseStationPeer.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

struct Station {
    const char* port;
    std::uint8_t terminals[3];
};

constexpr Station kStations[] = {{"Com1", {1, 2, 3}}, {"Com2", {5, 6, 0}}};
constexpr std::uint8_t kRequestType = 40;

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
