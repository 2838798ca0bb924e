#pragma once

// Reading a file's whole contents into memory, as bytes: the one reader for the
// settings, lists, maps and pictures that the programs load whole. Plain reads on a
// descriptor, retried when interrupted, so a file that opens but cannot be read (a
// folder, an I/O error half-way) is a failure and never a short or empty text.
//
// It is not for files that grow while they are read (a log being written), nor for
// exchange files that must be read under a lock: those readers keep their own.
//
// Threads: any thread may call it; each call has its own descriptor.

#include "platform/fd/RetryOnEintr.h"

#include <unistd.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform::fs {

// The bytes of the file at `path`; nullopt when it cannot be opened or read, with
// errno telling why (ENOENT for a missing file, EISDIR for a folder).
std::optional<std::string> readWholeFile(const std::string& path);

// Reads `fd` from where it stands to its end through `buffer`, handing each piece read
// to `take` (called as `bool take(std::string_view piece)`; false stops the reading).
// True at the end of the file; false on a read error (errno says which) or when `take`
// stopped it. Interrupted reads are repeated. It allocates nothing of its own, so it is
// async-signal-safe whenever `take` is (a copy in a child between fork and exit).
template <typename Take> bool readToEnd(int fd, std::span<char> buffer, Take&& take)
{
    for (;;) {
        ssize_t got = platform::fd::retryOnEintr([&] { return ::read(fd, buffer.data(), buffer.size()); });
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (!take(std::string_view(buffer.data(), static_cast<std::size_t>(got))))
            return false;
    }
}

// The rest of `fd` from where it stands, appended to `bytes`; false on a read error
// (errno says which), with what was read before it appended.
bool appendToEnd(int fd, std::string& bytes);

} // namespace platform::fs
