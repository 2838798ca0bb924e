#pragma once

// Salted password hashes from libcrypt, as the server keeps its logins: the
// strongest method the system offers (crypt_gensalt's default, yescrypt on Debian
// 12), checked with crypt_r in time that does not depend on where a difference is.
// Programs that keep passwords in tables of their own store these hashes too.
//
// Threads: any thread may call both functions at once; each call works on state of
// its own (no static buffer of the library is used). A hash costs tens of
// milliseconds by design, so the GUI thread calls them only for one password at a time.

#include <optional>
#include <string>
#include <string_view>

namespace platform::dbserver {

// A new salted hash of `password`; nullopt when the system cannot hash.
std::optional<std::string> hashPassword(std::string_view password);

// True when `password` hashes to `storedHash` (false for anything that is not a hash).
bool passwordMatches(std::string_view password, std::string_view storedHash);

} // namespace platform::dbserver
