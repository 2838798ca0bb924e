#pragma once

// The host's answer file TXT/R<n>.Txt, as pure functions: whether it answers a
// request (its first line repeats the request line, ASCII case ignored), the reply
// rows made of its lines 2 and on, and the outcome of a log-in or password change
// read from its line 2.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal-manager/link/LinkRecords.h"
#include "terminal-manager/relay/ListFileReader.h"

namespace tavrin {

// What a terminal is told when the host gives no usable answer (GBK).
const std::string& BusyText();

// The highest port digit that has an answer file.
inline constexpr int kMaxAnswerDigit = 8;

bool AnswersRequest(const std::vector<std::string>& lines, std::string_view requestLine);

// What of an answer file can count: its first line, then as many lines and bytes as
// fill the longest reply (every line is at least one display row, and no byte shows
// in fewer display bytes than itself), and a row more, so the reply that is cut to
// its packets is the same whatever follows.
ListLimit AnswerFileLimit();

// One row per line from line 2 on (text = the line, value empty); empty when the
// answer has no second line.
std::optional<std::vector<TTwoFlds>> AnswerRows(const std::vector<std::string>& lines);

// The result frame's content for a log-in or password change.
struct LoginOutcome {
    std::uint8_t result = 2; // 1 accepted, 2 refused
    std::string text; // bytes 3 to 10 of line 2: for a log-in the waiter's name
};

// From line 2: "1" first accepts. An answer without a second line is a refusal with
// an empty text, since the terminal waits for a result frame, not reply screens.
LoginOutcome ReadLoginOutcome(const std::vector<std::string>& lines);

// The waiter code of a log-in request: the payload's second field (bytes 11 to 14),
// blanks trimmed.
std::string LoginWaiterCode(std::string_view payload);

} // namespace tavrin
