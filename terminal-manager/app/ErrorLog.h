#pragma once

// The error lines of tavrin's log file and the names of the screen pictures. One
// line per error that reached the application-wide handler, numbered by counting
// the lines already in the file, so numbering starts again at 1 whenever the file
// is deleted or emptied. The same file holds the assertion entries (AssertLog.h);
// both writers take logFileMutex(). Texts are GBK.

#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

// The serial number the next error gets: one more than the lines of `logText` that
// hold anything but blanks (lines end at CR, LF or CR LF).
int nextErrorNumber(std::string_view logText);

// What the error line shows for the window that was active: its text cut to 254
// bytes, "无标题" when that text is empty, nothing when no window was active.
std::string captionPart(const std::optional<std::string>& activeWindowText);

// n right-aligned in five characters (longer numbers whole), the date and time,
// then caption part, class name and message separated by blanks, with every CR and
// LF turned into a blank. No line end.
std::string formatErrorLine(int number, std::string_view dateTime, std::string_view captionPart,
    std::string_view className, std::string_view message);

// Beside the program: base name + number + ".JPG" ("tavrin12.JPG").
std::string errorPicturePath(int number);

struct ErrorLineResult {
    int number = 1; // the serial number given to the error
    bool counted = false; // the number was counted from the file, or the file is new
    bool written = false; // false when the log file could not be read or written
};

// Appends the error line to `logFile` (created when missing) with the number it
// gets from the file, stamped with logTimeStamp(). The file is rewritten through a
// temporary file; one that exists but cannot be read is left alone. Never throws.
ErrorLineResult appendErrorLine(
    const std::string& logFile, std::string_view captionPart, std::string_view className, std::string_view message);

} // namespace tavrin
