#pragma once

// File steps of the server: copies of whole database files, their header's journal
// format, paths. New files are made beside their target and renamed into place
// through platform/fs (AtomicFile.h). Internal.
//
// Threads: any thread; the copy in a child process exists for the fcntl locks of
// this process, not for threads.

#include <sys/types.h>

#include <string>

namespace platform::dbserver::files {

// Copies the bytes of `source` into the existing file `destination`; false with
// errno telling why (ENOSPC for a full disk) on failure.
bool copyContents(const std::string& source, const std::string& destination);
// The same, done by a child process: for a file that SQLite has open in this
// process, since closing any descriptor of a file drops all of the process's
// fcntl locks on it, SQLite's included. The child dies with this process.
bool copyContentsInChild(const std::string& source, const std::string& destination);
// Reads up to `size` bytes at `offset` of `fd`, retrying interrupted and partial
// reads: the count read, short only at the end of the file; -1, errno set, on error.
ssize_t readAt(int fd, void* buffer, size_t size, off_t offset);
// Removes a temporary file of the server's and what an SQLite handle on it may have
// left beside it (its "-journal", "-wal" and "-shm"); errno kept.
void removeTemporary(const std::string& temporary);
// Sets the write and read format bytes of an SQLite file header (offsets 18, 19):
// 1 a rollback-journal file, which needs no log beside it (a backup); 2 a file in
// WAL mode, which opens without a header change and so without an fsync.
enum class JournalFormat : char { Rollback = 1, WriteAhead = 2 };
bool setJournalFormat(const std::string& path, JournalFormat format);
// The absolute form of a path, symbolic links of its existing part resolved.
std::string absolutePath(const std::string& path);
std::string fileNameOf(const std::string& path);
std::string errnoText();

} // namespace platform::dbserver::files
