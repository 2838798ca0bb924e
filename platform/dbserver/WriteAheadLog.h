#pragma once

// The committed frames of a database's write-ahead log (its "-wal" file), read as
// SQLite's file format lays them out, for a copy of the database as it stood at one
// moment while writers go on: the data file is copied as it stands, and the newest
// committed frame of each page in the log is laid over the copy.
//
// Why that copy is the database at the moment the log was read, provided a read
// transaction begun at that moment stays open until the copy is done: SQLite then
// copies frames back into the data file (checkpoints, of any connection or process)
// only up to that reader's point, so every page of the data file that changes under
// the copy changes to a version of itself that the log holds and that is laid over
// it afterwards; and it starts the log afresh (overwriting its frames) only once
// every frame is in the data file and no reader needs the log, in which case the
// data file alone is that moment's database. Reading the log is sound only while no
// writer can append to it (the caller holds the database's write lock); a log
// started afresh since is told by its header (new salts) and by each frame's.
// SQLite keeps no lock on the log file, so it is read here directly; its index (the
// "-shm"), on which SQLite keeps its locks, is read by a child process. Internal to
// the server.
//
// Threads: a value, used by one thread at a time.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::dbserver {

class WriteAheadLog {
public:
    // The committed frames of the log at `path`: none for a missing or empty log or
    // one whose header SQLite would not take (it then reads the data file alone).
    // Frames past the count that the log's index (`indexPath`, the "-shm") holds as
    // committed are left out: a writer killed between writing its frames and
    // counting them committed nothing. nullopt, errno set, when the log cannot be read.
    static std::optional<WriteAheadLog> readCommitted(const std::string& path, const std::string& indexPath);

    enum class Laid { Done, LogStartedAfresh, Failed };
    // Writes the newest committed frame of every page onto the file `fd` at the
    // page's place. LogStartedAfresh when the log no longer holds those frames (the
    // copy may then hold some of the new ones: take the data file again, alone);
    // Failed, errno set, when a read or write fails.
    Laid layOnto(const std::string& path, int fd) const;

    bool empty() const { return m_pages.empty(); }

private:
    struct Page {
        std::uint32_t number;
        std::uint64_t offset; // of the frame in the log
    };
    bool stillBeginsAsRead(int logFd) const;

    std::uint32_t m_pageSize = 0;
    std::array<unsigned char, 32> m_header{}; // the bytes that begin the log as it was read
    std::vector<Page> m_pages; // ascending page numbers
};

} // namespace platform::dbserver
