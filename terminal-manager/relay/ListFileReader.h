#pragma once

// Reading a list file of the exchange folder TXT as the host left it, for every
// reader of those files (LoadTxtList). Only a regular file is read: a FIFO, a device
// or a folder in its place is refused like a file that cannot be read, at once and
// without being opened (a FIFO's open would wait for a writer, a device's may act on
// the device). And only as much of it is read as can count: the reader stops at its
// limit of lines or bytes and keeps of a longer line only its first bytes, so a
// file of any size costs no more memory than its limit.
//
// Lines end at CR, LF or CR LF, as SplitTxtLines cuts them. Threads: any; each call
// has its own descriptor.

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tavrin {

struct ListLimit {
    // Lines kept; the rest of the file is not read.
    std::size_t lines = 65536;
    // Bytes kept of each line; the rest of a longer line is passed over.
    std::size_t lineBytes = std::numeric_limits<std::size_t>::max();
    // Bytes kept in all; reading stops there, the line it falls in kept as far as it got.
    std::size_t totalBytes = std::size_t{1} << 20;

    bool operator==(const ListLimit&) const = default;
};

struct ListFile {
    std::vector<std::string> lines;
    // True when the file held more than the limit let through.
    bool cut = false;
};

// The file's lines up to the limit; nothing when it is missing, not a regular file or
// cannot be read (errno tells why).
std::optional<ListFile> ReadListFile(const std::string& path, const ListLimit& limit);

} // namespace tavrin
