#pragma once

// INI files with the private-profile semantics the programs were written for:
// a read gives the default when the file, the section or the key is missing;
// section and key names are compared without regard to ASCII case; a write
// replaces the key's value or adds the key (at the end of its section, or in a
// new section at the end of the file) and keeps every other byte of the file.
//
// The functions here take and give the file's own bytes (GBK in this system).
// The namespace `utf8` below converts names and values at the edge for callers
// that keep UTF-8 inside.
//
// Writes replace the whole file through platform/fs (AtomicFile.h), so a reader
// never sees half a file; the file's permission bits are kept. What is written reads
// back as it was written: names that would change the file's structure or not be found
// again are refused (see refusal()), and a value that a read would change is stored
// inside quotes (see storedValue()).
//
// Threads: any thread, and several programs, may read and write. A write replaces
// the file whole, so a reader never sees a mix; but a write is read, change, replace,
// so two writers of one file at the same time lose one of their updates. Callers
// that share a file serialise their writes themselves (tavrin's log through
// logFileMutex(), its settings file on the main thread alone).

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::ini {

std::string readString(
    const std::string& path, std::string_view section, std::string_view key, std::string_view defaultValue);

// The integer at the start of the value (after blanks, an optional sign); the
// default when the key is missing; 0 when the value does not start with a digit.
long readInt(const std::string& path, std::string_view section, std::string_view key, long defaultValue);

// Every key=value of the section, in file order; empty when missing.
std::vector<std::pair<std::string, std::string>> readSection(const std::string& path, std::string_view section);
std::vector<std::string> sectionNames(const std::string& path);

// Why a write of this section, key and value is refused, or nothing when it is not:
// a line break anywhere; a section name that holds "]" or begins or ends with a blank
// (its header would not be found again, so each write would add one); a key that
// begins with "[" or ";" (the line would read as a header or a comment), holds "="
// (the key would end there) or begins or ends with a blank. The text names the section
// or key, never the value.
std::optional<std::string> refusal(std::string_view section, std::string_view key, std::string_view value);

// A read drops the blanks around a value and one pair of enclosing quotes (' or "), as
// private-profile reading does. So a value that begins or ends with a blank or a quote
// is stored inside one pair of double quotes, and reads back exactly; Always quotes
// every value (as the registry does).
enum class Quoting { WhereNeeded, Always };
std::string storedValue(std::string_view value, Quoting quoting = Quoting::WhereNeeded);

// Write one value. False when refusal() refuses it or the file cannot be written (the
// text in `error` when given: "cannot write <path>: " and why, a full or read-only disk
// named as such); the old file is then unchanged.
bool writeString(const std::string& path, std::string_view section, std::string_view key, std::string_view value,
    Quoting quoting = Quoting::WhereNeeded, std::string* error = nullptr);
bool removeKey(const std::string& path, std::string_view section, std::string_view key);
bool removeSection(const std::string& path, std::string_view section);

// The same operations on an in-memory file image, for the file-format rules alone.
std::string readStringFromText(std::string_view fileText, std::string_view section, std::string_view key,
    std::string_view defaultValue, bool* found = nullptr);
// Nothing when refusal() refuses the write.
std::optional<std::string> writeStringToText(std::string_view fileText, std::string_view section, std::string_view key,
    std::string_view value, Quoting quoting = Quoting::WhereNeeded);

namespace utf8 {
// Names and values in UTF-8; the file in GBK.
std::string readString(
    const std::string& path, std::string_view section, std::string_view key, std::string_view defaultValue);
bool writeString(const std::string& path, std::string_view section, std::string_view key, std::string_view value,
    std::string* error = nullptr);
} // namespace utf8

} // namespace platform::ini
