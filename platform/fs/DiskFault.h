#pragma once

// When the disk itself is why a file step failed: no room left on it (ENOSPC, or
// EDQUOT, the user's share of it used up) or a file system that takes no writes
// (EROFS). A text that says so names the path and the file system that holds it, so
// that an operator looks at the disk and not at a file that is sound. The database
// server and tavrin's own files say it in these words.
//
// Threads: pure functions and a few system calls; any thread.

#include <string>

namespace platform::fs::disk {

enum class Fault { None, Full, ReadOnly };

// The disk's part in a failure with `error` (an errno value, 0 when none is known)
// on the file `path`. Besides the errno, a file system that refuses writes at
// `path` counts as read-only, since a failed step does not always end with EROFS.
Fault faultOf(int error, const std::string& path);
// The file system that holds `path` (or its nearest existing folder) takes no
// writes. errno is kept.
bool refusesWrites(const std::string& path);

// "the disk of '<path>' is full: the file system on '<mount>' has no room left", or
// "... is read-only: the file system on '<mount>' takes no writes"; empty for None.
std::string faultText(Fault fault, const std::string& path);

// The text of a failure on `path`: the disk's when it is at fault, else `otherwise`
// (the system's text for `error` when none is given).
std::string reasonFor(int error, const std::string& path, const std::string& otherwise);
std::string reasonFor(int error, const std::string& path);

} // namespace platform::fs::disk
