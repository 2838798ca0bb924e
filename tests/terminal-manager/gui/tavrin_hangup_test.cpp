// The tavrin executable with three base stations on ptys, of which Com1's far side
// closes while a poll waits for its line (tests/terminal-manager/gui/HangUpRun.h):
// from then on the dead line reports the hang-up to every poll() of the program.

#include <iostream>

#include <gtest/gtest.h>

#include "tests/terminal-manager/gui/HangUpRun.h"

namespace {

// Long enough that a pause which slept past a healthy terminal's answer (the nearest
// deadline of the ports, a third of the wait on average) stands far above the jitter of
// a loaded machine.
constexpr int kAnswerWaitMs = 500;

} // namespace

// The healthy stations' terminals are polled again as soon after their idle answer as
// before the hang-up (the median within a tenth of the answer wait), the dead line is
// logged once, the program stays below 2 % of a core and ends on its close.
TEST(TavrinHangUp, ALineThatHangsUpSlowsNoOtherPort)
{
    hangup::Run run(TAVRIN_PROGRAM, HOST_PEER_SCRIPT, kAnswerWaitMs);
    const hangup::Figures figures = run.measure(20);
    ASSERT_EQ(figures.failure, "") << figures.log;
    std::cout << "between two polls of a healthy terminal, median: " << figures.medianBeforeMs
              << " ms before the hang-up, " << figures.medianAfterMs << " ms after; cpu over wall "
              << figures.cpuOverWall << "\n";
    EXPECT_GT(figures.medianBeforeMs, kAnswerWaitMs);
    EXPECT_LT(figures.medianAfterMs - figures.medianBeforeMs, kAnswerWaitMs / 10.0);
    EXPECT_GE(figures.cpuOverWall, 0);
    EXPECT_LT(figures.cpuOverWall, 0.02);
    EXPECT_EQ(figures.deadLineEntries, 1u) << figures.log;
    EXPECT_EQ(figures.exitStatus, 0);
}
