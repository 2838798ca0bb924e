#pragma once

// The log file of a database: a small UTF-8 text beside nothing in particular,
//   DBSERVER-LOG 1
//   identifier=<32 hexadecimal digits>
//   datafile=<the data file's name, without folder>
// that ties itself to its data file, whose table sysfileinfo carries the same
// identifier. Pure text rules. Internal to the server.
//
// Threads: pure functions; any thread.

#include <optional>
#include <string>
#include <string_view>

namespace platform::dbserver {

struct LogFileContent {
    std::string identifier;
    std::string dataFileName;
};

inline constexpr size_t kLogFileMaxBytes = 4096;

std::string formatLogFile(const LogFileContent& content);
std::optional<LogFileContent> parseLogFile(std::string_view text);

// 128 random bits as 32 lower-case hexadecimal digits; empty when the system has no randomness to give.
std::string newIdentifier();

} // namespace platform::dbserver
