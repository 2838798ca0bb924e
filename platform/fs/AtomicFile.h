#pragma once

// Replacing a file's whole contents so that a reader sees the old file or the new
// one, never half of one: the bytes go to a temporary file in the target's folder,
// named "<target>.tmp-<pid>-XXXXXX" (made by mkostemp, mode 0600 until it is set),
// which is then renamed onto the target.
//
// A writer killed half-way leaves its temporary file behind (and, for a temporary
// that SQLite had open, its "-journal", "-wal" or "-shm" beside it). Before it
// writes, each writer removes from the target's folder the temporary files of this
// naming and those companions, of any target, that belong to this user and whose
// writer's process is gone: writers
// that make a new name each time (a stamped backup, a numbered record) would
// otherwise never meet the leftovers of their killed predecessors. Temporaries of a
// process that still runs (another thread of this one included) are left alone.
//
// Threads: any thread may call these functions. Two writers of one target do not
// corrupt it (the last rename wins), but a read-modify-write of the file by two
// writers at once loses one update: the callers that edit a file serialise
// themselves.
//
// The callers and their flush policy:
// - Flush::FileAndFolder: the server's backups and restores and the files of a new
//   database (platform/dbserver), and the log file's record of its data file: the
//   user is told they are done, so they must outlive a power cut under their name.
//   The FTP object's downloads (quillet) are a new name the user is told of too
//   (Flush::File, which flushes the folder of a new name).
// - Flush::File: tavrin's request, answer and list files, settings, error and
//   assertion logs, test records, desktop entries and crash pictures; quillet's
//   SETUP.CFG and the INI files. A rewrite is the old file or the new one after a
//   power cut; a first write under a new name (a test record, a new log) also has
//   its folder flushed, so a file the user was told of does not vanish with its name.
// - Flush::None: the named events' state, which lives in a memory file system and
//   means nothing after a restart.

#include <string>
#include <string_view>

namespace platform::fs {

// How far the new contents are on disk before the call returns.
enum class Flush {
    // Rename at once. For state that lives in memory file systems.
    None,
    // fsync the new file before the rename. The file system writes a file renamed
    // over another before the rename itself (ext4's and btrfs's replace-by-rename
    // ordering) and the fsync makes sure of it, so after a power loss the target is
    // the old file or the new one. When no file had the name before, the folder is
    // flushed after the rename as well: otherwise the name itself may be lost.
    File,
    // fsync the new file before the rename and its folder after it, always.
    FileAndFolder,
};

// What a rewrite does with the permission bits of a file that already exists.
enum class ExistingMode {
    Keep, // keep them (a file whose bits an administrator set stays so)
    Replace, // use the new file's mode anyway (a file that must be its owner's alone)
};

// Writes `bytes` as the whole contents of `path`. An existing file keeps its
// permission bits unless told otherwise; a new one gets `newFileMode` less the
// umask. False on failure (errno says why), with the old file untouched and no
// temporary left; and with Flush::FileAndFolder when the folder will not flush after
// the rename (the new file then has its name but may not outlive a power cut).
bool replaceFileContents(const std::string& path, std::string_view bytes, Flush flush, unsigned newFileMode = 0666,
    ExistingMode existing = ExistingMode::Keep);

// For writers that fill the new file by other means (a copy made by a child
// process): a new empty temporary file beside `target` (mode 0600), its path;
// empty on failure. commitTemporary renames it onto the target, or removes it and
// gives false (errno kept) when that fails; false too, as above, for a folder
// that will not flush.
std::string createTemporaryBeside(const std::string& target);
bool commitTemporary(const std::string& temporary, const std::string& target, Flush flush);

// Gives the file `temporary` the owner, group and permission bits of the existing
// file `model`, so that a replaced file stays usable by the accounts that used it.
// False, errno kept, when one of them cannot be given (another user's file, for a
// process that may not change owners); the temporary is left as it was made.
bool takeOwnerAndMode(const std::string& temporary, const std::string& model);

// Removes the temporary files of this naming (their SQLite companions included) in
// the folder of `target`, of any target, whose writer has gone and that belong to
// this user. The writers above
// call it; it is here for a caller that wants the folder tidy without writing.
void removeStaleTemporaries(const std::string& target);

// Flushes the folder that holds `path` (a link made by hand, a removal).
bool flushFolderOf(const std::string& path);

// Writes every byte to `fd`, retrying interrupted and partial writes.
bool writeAll(int fd, std::string_view bytes);

// The steps by which the writers above put a file on the disk, in the order they
// happen, for tests of a caller's policy.
enum class DiskStep {
    FileFlushed, // the path of the file flushed
    Renamed, // the path of the rename's target
    FolderFlushed, // the path of the folder
};
class DiskStepObserver {
public:
    virtual ~DiskStepObserver() = default;
    // On the writer's thread, after the step succeeded.
    virtual void step(DiskStep step, const std::string& path) = 0;
};
// Reports the steps of every writer of the process to `observer` (nullptr: to
// none). The observer outlives its installation and takes calls from any thread.
void observeDiskSteps(DiskStepObserver* observer);

} // namespace platform::fs
