#pragma once

// The outcome of every call on the database server, in the terms the programs'
// transaction objects report: SQLCode 0 (success), 100 (no row, or no more rows)
// or -1 (error) with an error text. Error texts never carry a password.
//
// Threads: a plain value; any thread.

#include <string>

namespace platform::dbserver {

enum class SqlCode : int { Success = 0, NotFound = 100, Error = -1 };

struct Status {
    SqlCode code = SqlCode::Success;
    std::string errorText; // empty unless code is Error

    static Status success() { return {}; }
    static Status notFound() { return {SqlCode::NotFound, {}}; }
    static Status error(std::string text) { return {SqlCode::Error, std::move(text)}; }

    bool ok() const { return code == SqlCode::Success; }
    int sqlCode() const { return static_cast<int>(code); }
};

} // namespace platform::dbserver
