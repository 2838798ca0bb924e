#pragma once

// Reading an FTP server's folder listing (the reply to LIST) and matching names the
// way the dial-up era's clients did, without the server's help: the listing is read
// whole, in the Unix form ("-rw-r--r-- 1 owner group 1234 Dec 16 13:00 name") or the
// MS-DOS form ("12-16-26  01:00PM  <DIR>  name"), and DOS patterns are matched here.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillet::ftp {

struct ListedEntry {
    std::string name;
    std::uint64_t size = 0;
    bool directory = false;
};

// Every entry the listing names, in the listing's order; lines of neither form, "total"
// lines and the entries "." and ".." are passed over. Names keep their inner blanks.
std::vector<ListedEntry> parseListing(std::string_view listing);

// A DOS pattern: '*' any run of characters, '?' one character, letters as they stand.
// A pattern ending in ".*" also matches names without a dot ("*.*" matches every name).
bool matchesPattern(std::string_view pattern, std::string_view name);

// True when the pattern holds '*' or '?'.
bool hasWildcards(std::string_view pattern);

// The absolute, normalised form of `path` seen from the absolute folder `current`
// ("." and ".." resolved, repeated slashes joined); ".." above the root stays at the root.
std::string absolutePath(std::string_view current, std::string_view path);

} // namespace quillet::ftp
