#include "terminal-manager/app/Tmystream.h"

#include "platform/fd/RetryOnEintr.h"
#include "platform/fs/AtomicFile.h"
#include "platform/fs/DiskFault.h"
#include "platform/fs/WholeFile.h"
#include "platform/text/Gbk.h"
#include "terminal-manager/app/SettingsText.h"
#include "terminal-manager/link/AppError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace tavrin {
namespace {

std::string quoted(const std::string& path) { return "\"" + platform::text::utf8ToGbk(path) + "\""; }

// The system's text for the failure, or what the disk is at fault with: the file's
// disk full or read-only.
std::string reason(const std::string& path, int error)
{
    return platform::text::utf8ToGbk(platform::fs::disk::reasonFor(error, path));
}

// Opens and closes the file, so a missing or locked-out file is found at once.
int probe(const std::string& path, int flags)
{
    int fd = platform::fd::retryOnEintr([&] { return ::open(path.c_str(), flags | O_CLOEXEC); });
    int error = fd < 0 ? errno : 0;
    if (fd >= 0)
        ::close(fd);
    return error;
}

[[noreturn]] void failOpen(const std::string& path, int error)
{
    throw AppError(ErrorKind::FileOpen, "Cannot open file " + quoted(path) + ". " + reason(path, error));
}

[[noreturn]] void failRead(const std::string& path, int error)
{
    throw AppError(ErrorKind::Other, "Stream read error: " + quoted(path) + ". " + std::strerror(error),
        std::string(kReadErrorClass));
}

[[noreturn]] void failWrite(const std::string& path, int error)
{
    throw AppError(ErrorKind::Other, "Stream write error: " + quoted(path) + ". " + reason(path, error),
        std::string(kWriteErrorClass));
}

} // namespace

Tmystream::Tmystream(std::string path, Mode mode)
    : m_path(std::move(path))
    , m_mode(mode)
{
    struct stat st { };
    bool exists = ::stat(m_path.c_str(), &st) == 0;
    if (mode == Mode::ReadWrite && !exists) {
        if (!platform::fs::replaceFileContents(m_path, "", platform::fs::Flush::File))
            throw AppError(ErrorKind::Other, "Cannot create file " + quoted(m_path) + ". " + reason(m_path, errno),
                std::string(kFileCreateErrorClass));
        return;
    }
    if (int error = probe(m_path, mode == Mode::ReadOnly ? O_RDONLY : O_RDWR))
        failOpen(m_path, error);
}

std::string Tmystream::readText() const
{
    // A file that opens but cannot be read (a folder, an I/O error) is this file's
    // read error with its cause, not a stream library exception.
    std::optional<std::string> stored = platform::fs::readWholeFile(m_path);
    if (!stored)
        failRead(m_path, errno);
    return negateBytes(*stored);
}

std::string Tmystream::ReadSetting(std::string_view key) const
{
    return readSettingFromLines(splitSettingLines(readText()), key);
}

void Tmystream::WriteSetting(std::string_view key, std::string_view value)
{
    WriteSettings({{std::string(key), std::string(value)}});
}

void Tmystream::WriteSettings(const std::vector<std::pair<std::string, std::string>>& entries)
{
    if (m_mode == Mode::ReadOnly)
        throw AppError(ErrorKind::Other, "Stream write error", std::string(kWriteErrorClass));
    auto lines = splitSettingLines(readText());
    for (const auto& [key, value] : entries)
        writeSettingToLines(lines, key, value);
    if (!platform::fs::replaceFileContents(m_path, negateBytes(joinSettingLines(lines)), platform::fs::Flush::File))
        failWrite(m_path, errno);
}

} // namespace tavrin
