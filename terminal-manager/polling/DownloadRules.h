#pragma once

// The menu-data download's rules, free of ports and threads: the category table,
// the two-byte counts, the record text and frame, the rating of a terminal's answer
// to a poll and the status text of a terminal's row. MenuDownload drives them over
// the selected port. All texts are GBK byte strings.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

class ITestGrid;

// One category of the download by its index 2..11.
struct DownloadCategory {
    int index = 0;
    std::uint8_t frameType = 0; // index + 1
    std::size_t width = 0; // bytes of a record's text
    double firstRecordWaitMs = 0; // pause after the category's first record
};

inline constexpr int kFirstDownloadCategory = 2;
inline constexpr int kLastDownloadCategory = 11;
// Two count bytes of (n mod 200) + 1 and (n div 200) + 1 hold 254 * 200 + 199 at most;
// one record more would put FF, the frame's end, into the second byte.
inline constexpr int kMaxCategoryRecords = 50799;

// Empty for an index outside 2..11.
std::optional<DownloadCategory> FindDownloadCategory(int index);

// (n mod 200) + 1, then (n div 200) + 1: neither byte is 0. n from 0 to 50,799.
std::string TwoByteCount(int n);

// The line as width bytes: a 0x00 or 0xFF byte (which would end or start a frame)
// becomes a blank and is logged, a longer text is cut at a character boundary, a
// shorter one padded with blanks.
std::string RecordText(std::string_view line, std::size_t width);

// 00 FE 01 K ~K N count(2) record(2) text(width) check FF, K = index + 1,
// N = width + 4; the text through RecordText. Empty for an unknown index.
std::string BuildRecordFrame(int index, int count, int record, std::string_view line);

// Ratings of a terminal's answer to a poll during the download.
enum DownloadAnswerRating : int {
    AnswerHasRecord = 5, // a valid frame of any type but kTypeNak and kTypeFlashError
    AnswerRefused = 6, // a NAK, or the terminal could not write its flash memory
    AnswerInvalid = 9, // no valid frame from that terminal, or the bare idle answer
    AnswerMissing = 17, // nothing at all
};

// Traces the answer with the tag "Rx" (an empty one too) and rates it.
int EvaluateAnswer(std::uint8_t terminal, std::string_view answer);

// States a row's text is shown for besides a category index 2..11.
inline constexpr int kDownloadStateNotice = 0;
inline constexpr int kDownloadStateFinal = 1;

// The text of a terminal's row: "用户终止" when not running, else by state and flag.
std::string DownloadStateText(bool running, bool good, int state, int record, int count);

// Writes text into column 1 of the terminal's row (FindGridRow); nothing without a row.
void WriteDownloadState(ITestGrid& grid, int terminal, const std::string& text);

} // namespace tavrin
