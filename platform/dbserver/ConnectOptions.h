#pragma once

#include <string>

namespace platform::dbserver {

// What a connection names: the server "<computer>\<INSTANCE>", the login and its
// password, and the database ("Master", compared without regard to case, for the
// server's catalogue, else an attached database). A plain value; any thread.
struct ConnectOptions {
    std::string serverName;
    std::string login;
    std::string password;
    std::string database;
};

} // namespace platform::dbserver
