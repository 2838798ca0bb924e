#pragma once

// The rules of quillet's start-up and first-run registration that need no window:
// the names of the shipped files, the database name a shop folder gives, the texts
// the registration shows, the product site's addresses and the computer name. Paths
// are POSIX: the database name is the text after the last "/" of the working
// directory, so the root directory "/" gives the empty name.

#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace quillet {

// The pass window's title: a second copy finds the first by it.
inline constexpr std::string_view kPassWindowTitle = "Quillet";
// gs_title before a company name replaces it.
inline constexpr std::string_view kInitialTitle = "【Quillet】 ";

// The shipped database files, under the working directory, and the engine installer.
inline constexpr std::string_view kDataFileName = "dat/sydat_Data.MDF";
inline constexpr std::string_view kLogFileName = "dat/sydat_Log.LDF";
inline constexpr std::string_view kInstallerFileName = "MSSqlSetup.exe";

// Where an installed engine records itself.
inline constexpr std::string_view kEngineSetupKey
    = "HKEY_LOCAL_MACHINE\\SOFTWARE\\MICROSOFT\\MICROSOFT SQL SERVER\\KORVENT\\Setup";
inline constexpr std::string_view kProductCodeValue = "ProductCode";

// The registration connects to the server's catalogue database.
inline constexpr std::string_view kCatalogueDatabase = "Master";

// A computer name must fit the 60-byte buffer it is read into, its closing zero
// included; a longer one counts as unreadable.
inline constexpr std::size_t kComputerNameBufferLength = 60;

// The working directory's own name: the text after its last "/".
std::string databaseNameOfDirectory(std::string_view workingDirectory);
// The directory with a closing "/" (added only when missing).
std::string directoryWithSeparator(std::string_view directory);

// The current working directory, however long; nothing when it cannot be read.
std::optional<std::string> currentDirectory();

// A name read into the computer-name buffer: empty when it does not fit.
std::string computerNameFromBuffer(std::string_view name);
// This computer's name (gethostname), empty when it cannot be read.
std::string readComputerName();

// The host of a web address: from after "://" up to the next "/", ":" or the end;
// an address without "://" is taken from its start.
std::string hostOfAddress(std::string_view address);
// The engine download window's two addresses on the product site.
std::string downloadAddress(std::string_view site);
std::string demonstrationAddress(std::string_view site);

// The registration's texts.
std::string engineMissingText(std::string_view siteHost);
std::string setupFileMissingText(std::string_view setupFileName);
std::string dataFileMissingText(std::string_view dataFilePath);
std::string connectionFailedText(std::string_view serverErrorText);
std::string databaseExistsText(std::string_view database);
std::string attachFailedText(std::string_view database);

// Whether a file found in the working directory may be started as the engine
// installer: a regular file (not a link), owned by `user` or by root, that neither its
// group nor others may write.
enum class InstallerCheck { Startable, Missing, NotARegularFile, ForeignOwner, WritableByOthers };
InstallerCheck checkInstaller(const std::string& path, uid_t user);
const char* describe(InstallerCheck check);

} // namespace quillet
