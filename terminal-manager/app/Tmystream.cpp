#include "Tmystream.h"

#include "AppError.h"
#include "SettingsText.h"
#include "platform/fs/AtomicFile.h"
#include "platform/text/Gbk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

namespace tavrin {
namespace {

std::string quoted(const std::string& path) { return "\"" + platform::text::utf8ToGbk(path) + "\""; }

// Opens and closes the file, so a missing or locked-out file is found at once.
int probe(const std::string& path, int flags)
{
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    int error = fd < 0 ? errno : 0;
    if (fd >= 0)
        ::close(fd);
    return error;
}

[[noreturn]] void failOpen(const std::string& path, int error)
{
    throw AppError(ErrorKind::FileOpen, "Cannot open file " + quoted(path) + ". " + std::strerror(error));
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
            throw AppError(
                ErrorKind::Other, "Cannot create file " + quoted(m_path), std::string(kFileCreateErrorClass));
        return;
    }
    if (int error = probe(m_path, mode == Mode::ReadOnly ? O_RDONLY : O_RDWR))
        failOpen(m_path, error);
}

std::string Tmystream::readText() const
{
    std::ifstream in(m_path, std::ios::binary);
    if (!in)
        throw AppError(ErrorKind::Other, "Stream read error", std::string(kReadErrorClass));
    std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw AppError(ErrorKind::Other, "Stream read error", std::string(kReadErrorClass));
    return negateBytes(stored);
}

std::string Tmystream::ReadSetting(std::string_view key) const
{
    return readSettingFromLines(splitSettingLines(readText()), key);
}

void Tmystream::WriteSetting(std::string_view key, std::string_view value)
{
    if (m_mode == Mode::ReadOnly)
        throw AppError(ErrorKind::Other, "Stream write error", std::string(kWriteErrorClass));
    auto lines = splitSettingLines(readText());
    writeSettingToLines(lines, key, value);
    if (!platform::fs::replaceFileContents(m_path, negateBytes(joinSettingLines(lines)), platform::fs::Flush::File))
        throw AppError(ErrorKind::Other, "Stream write error", std::string(kWriteErrorClass));
}

} // namespace tavrin
