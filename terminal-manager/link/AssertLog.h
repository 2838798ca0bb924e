#pragma once

// The assertion log: code that must not stop (the port layer, the polling thread)
// catches its own errors and records each here as an INI entry in the program's
// log file, then goes on. Writing never fails towards the caller.
//
// Entry: section = the program's full path, key = local date and time,
// value = message + " " + unit + "--" + location.

#include <mutex>
#include <string>
#include <string_view>

namespace platform::clock {
class Clock;
}

namespace tavrin {

// Log file beside the program: base name + ".txt".
std::string logFilePath();

// Records one failed assertion. `message` is GBK text.
void AssertLog(std::string_view message, std::string_view unit, int location);

// Writes value under key in the program's section of `file`, emptying the file
// first once it has reached 51,328 bytes (more than 400 blocks of 128). Any failure
// is swallowed.
void AppendIniLog(std::string_view value, std::string_view key, const std::string& file);

// Serialises the writers of the log file (error lines and assertion entries).
std::mutex& logFileMutex();

// The clock whose local time stamps log entries; the system clock unless set.
void setLogClock(platform::clock::Clock* clock);
platform::clock::Clock& logClock();

// "2026-12-16 09:30:05": the key of an assertion entry and the time of an error line.
std::string logTimeStamp();

} // namespace tavrin
