// A line that hangs up beside two healthy ones, on the tavrin executable (--tavrin
// PATH) with its answer wait as the settings leave it (60 ms unless --wait MS): three
// base stations on ptys whose terminals answer every poll at once with the idle answer;
// Com1's line stops taking bytes and, while a poll waits for it, its far side closes
// (tests/terminal-manager/gui/HangUpRun.h). --samples N polls of each healthy station
// before and after (default 100).
//
// Prints "hangup_poll_median_before_ms <ms>", "hangup_poll_median_after_ms <ms>" (from
// one poll of a healthy terminal to the next: its answer 30 ms after the poll, then the
// answer wait after the answer), "hangup_poll_median_after_over_before
// <ratio>", "hangup_cpu_over_wall <ratio>" (the program's CPU time over the wall time
// after the hang-up, from /proc) and "hangup_dead_line_entries <n>" (the log's entries
// about the dead line).

#include <cstdio>
#include <string>

#include "tests/terminal-manager/gui/HangUpRun.h"

int main(int argc, char** argv)
{
    std::string tavrin;
    int waitMs = 60;
    std::size_t samples = 100;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string key = argv[i];
        if (key == "--tavrin")
            tavrin = argv[i + 1];
        else if (key == "--wait")
            waitMs = std::stoi(argv[i + 1]);
        else if (key == "--samples")
            samples = static_cast<std::size_t>(std::stoul(argv[i + 1]));
    }
    if (tavrin.empty()) {
        std::fprintf(stderr, "usage: hangup_bench --tavrin PATH [--wait MS] [--samples N]\n");
        return 2;
    }
    hangup::Run run(tavrin, HOST_PEER_SCRIPT, waitMs);
    const hangup::Figures figures = run.measure(samples);
    if (!figures.failure.empty()) {
        std::fprintf(stderr, "%s\n", figures.failure.c_str());
        return 1;
    }
    std::printf("hangup_poll_median_before_ms %.2f\n", figures.medianBeforeMs);
    std::printf("hangup_poll_median_after_ms %.2f\n", figures.medianAfterMs);
    std::printf("hangup_poll_median_after_over_before %.4f\n", figures.medianAfterMs / figures.medianBeforeMs);
    std::printf("hangup_cpu_over_wall %.4f\n", figures.cpuOverWall);
    std::printf("hangup_dead_line_entries %zu\n", figures.deadLineEntries);
    return 0;
}
