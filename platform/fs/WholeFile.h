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

#include <optional>
#include <string>

namespace platform::fs {

// The bytes of the file at `path`; nullopt when it cannot be opened or read, with
// errno telling why (ENOENT for a missing file, EISDIR for a folder).
std::optional<std::string> readWholeFile(const std::string& path);

} // namespace platform::fs
