#pragma once

// File steps of the server that must survive a crash: a temporary file beside its
// target, flushed and renamed into place, the folder flushed after. Internal.

#include <string>

namespace platform::dbserver::files {

// A new empty file "<target>.tmp-XXXXXX" (mode 0600); its path, empty on failure.
std::string createTempBeside(const std::string& target);
bool syncFile(const std::string& path);
bool syncFolderOf(const std::string& path);
enum class Flush {
    // fsync the file before the rename and the folder after it.
    Wait,
    // Rename at once. The file system writes a file renamed over another before
    // the rename itself (ext4's and btrfs's replace-by-rename ordering), so after a
    // power loss the target is the old file or the new one, never half of one.
    // For copies of whole databases, whose fsync would cost as much as the copy.
    Ordered,
};

// Renames `temp` onto `target`; removes `temp` on failure.
bool commitTemp(const std::string& temp, const std::string& target, Flush flush = Flush::Wait);
// Copies the bytes of `source` into the existing file `destination`.
bool copyContents(const std::string& source, const std::string& destination);
// The same, done by a child process: for a file that SQLite has open in this
// process, since closing any descriptor of a file drops all of the process's
// fcntl locks on it, SQLite's included.
bool copyContentsInChild(const std::string& source, const std::string& destination);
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
