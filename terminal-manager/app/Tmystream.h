#pragma once

// tavrin's settings file: a few dozen lines "[" key "] ==" value, every byte
// stored negated so the file does not read as plain text. A Tmystream is opened
// for one load or one save of options and dropped; every ReadSetting and
// WriteSetting reads the whole file again from disk, and every WriteSetting
// rewrites it whole through a temporary file renamed into place, so the file on
// disk holds the change when the call returns and a crash never leaves half a file.
// It holds no file handle between calls.
//
// Failures are AppErrors for the application-wide handler: opening a missing or
// unreadable file is the file-open kind; failing to create the file, to read it or
// to write it are errors of their own class. Only the main thread uses it.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrin {

class Tmystream {
public:
    enum class Mode { ReadOnly, ReadWrite };

    // ReadWrite creates an empty file when there is none.
    Tmystream(std::string path, Mode mode);

    // The value stored for the key (GBK), empty when there is no entry.
    std::string ReadSetting(std::string_view key) const;
    // Stores the value, replacing the first entry for the key or appending one.
    void WriteSetting(std::string_view key, std::string_view value);
    // Stores every pair as WriteSetting would, in order, with one replacement of
    // the file: either all of them reach the disk or none.
    void WriteSettings(const std::vector<std::pair<std::string, std::string>>& entries);

    const std::string& path() const { return m_path; }

private:
    std::string readText() const;

    std::string m_path;
    Mode m_mode;
};

} // namespace tavrin
