#pragma once

// The texts the server answers with where both engines answer alike, so that a
// program's check of a text or of its kind holds on either. None carries a password.
// Internal to the server.
//
// Threads: pure functions; any thread.

#include <string>
#include <string_view>

namespace platform::dbserver::texts {

// How long a statement waits for another connection's lock before it fails as Locked.
inline constexpr int kLockWaitMs = 5000;

inline std::string unreachable(std::string_view serverName)
{
    return "Server '" + std::string(serverName) + "' does not exist or cannot be reached.";
}

// One text for an unknown login, a wrong password and a refused host: none is told apart.
inline std::string loginFailed(std::string_view login) { return "Login failed for user '" + std::string(login) + "'."; }

inline std::string databaseMissing(std::string_view name)
{
    return "Cannot open database '" + std::string(name) + "' requested by the login: it does not exist.";
}

inline std::string databaseExists(std::string_view name)
{
    return "Database '" + std::string(name) + "' already exists.";
}

// A statement that waited for another connection's lock past kLockWaitMs (a status of
// kind Locked): the same statement may succeed when it is run again.
inline std::string locked(std::string_view databaseName)
{
    return "Database '" + std::string(databaseName) + "' is locked: another connection held it for longer than the "
        + std::to_string(kLockWaitMs / 1000) + " seconds a statement waits.";
}

// A detach, restore or backup that another connection is in the way of.
inline std::string inUse(std::string_view name, std::string_view action)
{
    return "Exclusive access to database '" + std::string(name) + "' could not be obtained for the "
        + std::string(action) + " because it is in use.";
}

// A reason as the end of a sentence: its own full stop kept, one added where it has none.
inline std::string asSentence(std::string_view reason)
{
    return std::string(reason) + (reason.ends_with('.') ? "" : ".");
}

inline std::string restoreFailed(std::string_view name, std::string_view reason)
{
    return "RESTORE DATABASE of '" + std::string(name) + "' failed: " + asSentence(reason) + " Nothing was changed.";
}

inline std::string damagedBackup(std::string_view path, std::string_view reason)
{
    return "The backup '" + std::string(path) + "' is damaged: " + asSentence(reason) + " Nothing was changed.";
}

inline std::string notABackup(std::string_view path)
{
    return "The file '" + std::string(path) + "' is not a backup of a database of this server.";
}

inline std::string foreignBackup(std::string_view name)
{
    return "The backup set holds a backup of a database other than the existing '" + std::string(name) + "' database.";
}

inline std::string backupFailed(std::string_view name, std::string_view reason)
{
    return "BACKUP DATABASE of '" + std::string(name) + "' failed: " + asSentence(reason);
}

// A networked server's connection gone under a statement (the server stopped, the
// link broke): nothing of the statement or of its open transaction was committed.
inline std::string connectionLost(std::string_view serverName)
{
    return "The connection to server '" + std::string(serverName)
        + "' was lost; what was not committed is not in the database. The next statement connects again.";
}

// The connection was lost while a commit was under way: whether it took effect is
// not known until the data is read again.
inline std::string connectionLostInCommit(std::string_view serverName)
{
    return "The connection to server '" + std::string(serverName)
        + "' was lost during the commit; whether the changes were committed is not known.";
}

} // namespace platform::dbserver::texts
