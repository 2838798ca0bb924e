#pragma once

// The checksum a backup file carries over its whole content. It is kept in the
// backup's own mark (table sysbackupinfo, column checksum) as 16 hexadecimal
// characters, and computed over every byte of the file with those 16 counted as
// zero bytes, so that it covers the mark, the name and every page the copy holds,
// whatever SQLite did to lay them out. The characters are found on the mark
// table's root page, where its one short row lives. Internal to the server.
//
// Threads: each call opens its own descriptor; any thread. The file must not be
// open in SQLite in this process while these run (closing a descriptor would drop
// that handle's locks).

#include <cstdint>
#include <string>

namespace platform::dbserver::backupchecksum {

// Where a checksum's characters stand: on the page `rootPage` (counted from 1) of
// `pageSize` bytes, as the text `characters`.
struct Place {
    std::int64_t rootPage = 0;
    std::int64_t pageSize = 0;
    std::string characters;
};

// Writes over `place.characters` (a placeholder, once on its page) the checksum of
// the file. False with a reason when the file cannot be read or written.
bool seal(const std::string& path, const Place& place, std::string& error);

// Whether the file's content matches the checksum at `place`. False with a reason
// when it does not, or when the checksum is not where the mark says.
bool matches(const std::string& path, const Place& place, std::string& error);

} // namespace platform::dbserver::backupchecksum
