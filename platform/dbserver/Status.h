#pragma once

// The outcome of every call on the database server, in the terms the programs'
// transaction objects report: SQLCode 0 (success), 100 (no row, or no more rows)
// or -1 (error) with an error text. Error texts never carry a password.
//
// Threads: a plain value; any thread.

#include <string>

namespace platform::dbserver {

enum class SqlCode : int { Success = 0, NotFound = 100, Error = -1 };

// What kind of error it is, where a caller acts on the kind: Locked when another
// connection held the database's lock past the busy time-out, Unreachable when a
// networked server could not be reached or its connection was lost (nothing of the
// statement was committed); in either case the same statement may well succeed when
// it is run again.
enum class ErrorKind { Other, Locked, Unreachable };

struct Status {
    SqlCode code = SqlCode::Success;
    std::string errorText; // empty unless code is Error
    ErrorKind kind = ErrorKind::Other;

    static Status success() { return {}; }
    static Status notFound() { return {SqlCode::NotFound, {}}; }
    static Status error(std::string text) { return {SqlCode::Error, std::move(text)}; }
    static Status locked(std::string text) { return {SqlCode::Error, std::move(text), ErrorKind::Locked}; }
    static Status unreachable(std::string text) { return {SqlCode::Error, std::move(text), ErrorKind::Unreachable}; }

    bool ok() const { return code == SqlCode::Success; }
    int sqlCode() const { return static_cast<int>(code); }
};

} // namespace platform::dbserver
