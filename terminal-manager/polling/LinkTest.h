#pragma once

// The link test's rules, free of ports and threads: the test frame, the check of a
// terminal's echo, the classification of one answer and the counting of that code
// into the terminal's row of the test grid. The pass that drives them is the polling
// thread's test mode.

#include <string>
#include <string_view>

namespace tavrin {

class ITestGrid;

// Result codes of one exchange.
enum TestAnswerCode : int {
    TestEchoCorrect = 5,
    TestShortValidFrame = 6,
    TestLongAnswerWrong = 9,
    TestShortAnswerInvalid = 10,
    TestNoAnswer = 17,
};

// 1, 2, ..., 254, 1, ...
int NextTestSeq(int testSeq);

// 00 T ~T 55 AA 35, seq, 01 .. 34, check, FF: 61 bytes.
std::string BuildTestFrame(unsigned char terminal, int testSeq);

bool CheckTestEcho(std::string_view answer, unsigned char terminal, int testSeq);

// Classifies one answer to the test frame with sequence number testSeq; the answer
// is traced with the tag "Rx".
int EvaluateTestAnswer(unsigned char terminal, std::string_view answer, int testSeq);

// (part * 10000 div whole) / 100 with at most two decimals, truncated, no trailing
// zeros, then "%": 1 of 3 gives "33.33%", 1 of 8 "12.5%".
std::string PercentText(long long part, long long whole);

// Row whose column 0 holds the number terminal, from row 1 on; 0 when none.
int FindGridRow(const ITestGrid& grid, int terminal);

// Counts one exchange into the terminal's row (columns 1 to 7).
void UpdateTestStats(int terminal, int code, ITestGrid& grid);

} // namespace tavrin
