#pragma once

// Replacing a file's whole contents so that a reader sees the old file or the new
// one, never half of one: the bytes go to a temporary file in the target's folder,
// named "<target>.tmp-<pid>-XXXXXX" (made by mkostemp, mode 0600 until it is set),
// which is then renamed onto the target.
//
// A writer killed half-way leaves its temporary file behind. Before it writes, each
// writer removes the temporary files of this naming for the same target whose
// writer's process is gone; temporaries of a process that still runs (another
// thread of this one included) are left alone.
//
// Threads: any thread may call these functions. Two writers of one target do not
// corrupt it (the last rename wins), but a read-modify-write of the file by two
// writers at once loses one update: the callers that edit a file serialise
// themselves.

#include <string>
#include <string_view>

namespace platform::fs {

// How far the new contents are on disk before the call returns.
enum class Flush {
    // Rename at once. The file system writes a file renamed over another before the
    // rename itself (ext4's and btrfs's replace-by-rename ordering), so after a power
    // loss the target is the old file or the new one. For state that lives in memory
    // file systems, and for copies of whole databases whose fsync costs the copy.
    None,
    // fsync the new file before the rename.
    File,
    // fsync the new file before the rename and its folder after it.
    FileAndFolder,
};

// What a rewrite does with the permission bits of a file that already exists.
enum class ExistingMode {
    Keep, // keep them (a file whose bits an administrator set stays so)
    Replace, // use the new file's mode anyway (a file that must be its owner's alone)
};

// Writes `bytes` as the whole contents of `path`. An existing file keeps its
// permission bits unless told otherwise; a new one gets `newFileMode` less the
// umask. False on failure, with the old file untouched and no temporary left.
bool replaceFileContents(const std::string& path, std::string_view bytes, Flush flush, unsigned newFileMode = 0666,
    ExistingMode existing = ExistingMode::Keep);

// For writers that fill the new file by other means (a copy made by a child
// process): a new empty temporary file beside `target` (mode 0600), its path;
// empty on failure. commitTemporary renames it onto the target, or removes it and
// gives false (errno kept) when that fails.
std::string createTemporaryBeside(const std::string& target);
bool commitTemporary(const std::string& temporary, const std::string& target, Flush flush);

// Removes the temporary files of this naming for `target` whose writer has gone.
// The writers above call it; it is here for a caller that wants the folder tidy
// without writing.
void removeStaleTemporaries(const std::string& target);

// Writes every byte to `fd`, retrying interrupted and partial writes.
bool writeAll(int fd, std::string_view bytes);

} // namespace platform::fs
