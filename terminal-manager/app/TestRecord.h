#pragma once

// The link test's record: the counts of the test grid saved as an HTML file in the
// folder "测试数据" beside the program, one numbered file per save and day
// ("测试记录2024-05-06第03.html"). The first line is the page's heading, then the
// grid as one table (its two header rows merged as on the page), GBK with CR LF,
// written whole through a temporary file. Runs on the main thread.

#include <string>
#include <string_view>

#include "platform/clock/Clock.h"

namespace tavrin {

class ITestGrid;

// "YYYY-MM-DD".
std::string RecordDate(const platform::clock::LocalDateTime& day);

// The day's highest record number in the folder, 0 when none: over regular files
// named prefix + "第" + two or more digits + "." + html in any case. Names
// of another shape are left out.
int HighestRecordNumber(const std::string& folder, std::string_view prefix);

// The heading line (without CR LF) of record number of that day.
std::string RecordHeading(const std::string& date, int number);

// The grid as the table of the record: one <td> per cell, texts escaped.
std::string RecordTable(const ITestGrid& grid);

// Saves the next record of the day into folderPath and returns the file's path.
// Throws an AppError of class ECreateError, "Cannot create <folder>", when the
// folder cannot be made, and of class EFCreateError, "Cannot Create <file>", when the
// file cannot be written.
std::string SaveTestRecord(
    const std::string& folderPath, const platform::clock::LocalDateTime& today, const ITestGrid& grid);

// The folder of the records: the program's folder followed by "测试数据" (GBK path).
std::string TestRecordFolder();

} // namespace tavrin
