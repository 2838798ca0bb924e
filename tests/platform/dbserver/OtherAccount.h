#pragma once

// A second account for the server tests that need one (root only): `nobody`, and the
// folders it may pass through to reach a test's files.

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

namespace dbserver_test {

inline constexpr uid_t kNobody = 65534;

// Makes this process (a child of the test's) the account, groups and all; false when
// it may not.
inline bool becomeAccount(uid_t account)
{
    return ::setgroups(0, nullptr) == 0 && ::setgid(account) == 0 && ::setuid(account) == 0;
}

// Whether `account` may pass through `folder` (and every folder above it), as a child
// of its own finds out: ownership, modes and ACLs all have their say.
inline bool passableBy(uid_t account, const std::filesystem::path& folder)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(!becomeAccount(account) ? 2 : ::access(folder.c_str(), X_OK) == 0 ? 0 : 1);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A folder for the files of a test that `account` must reach: the temporary folder the
// suite was given when the account may pass through it (a private one, mode 0700 as
// mktemp -d makes it, it may not), else the first of the system's shared ones it may.
inline std::optional<std::filesystem::path> parentPassableBy(uid_t account)
{
    namespace fs = std::filesystem;
    for (const fs::path& candidate :
        {fs::temp_directory_path(), fs::path("/tmp"), fs::path("/var/tmp"), fs::path("/dev/shm")}) {
        std::error_code error;
        if (fs::is_directory(candidate, error) && passableBy(account, candidate))
            return candidate;
    }
    return std::nullopt;
}

} // namespace dbserver_test
