#include "platform/winmsg/RegisteredMessages.h"

#include "platform/fd/RetryOnEintr.h"
#include "platform/fd/UniqueFd.h"
#include "platform/fs/AtomicFile.h"
#include "platform/fs/WholeFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string>

namespace platform::winmsg {
namespace {

bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

} // namespace

std::uint32_t registerWindowMessage(const MessageFolder& folder, std::string_view name)
{
    if (name.empty() || name.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
        return 0;
    std::string path = folder.path() + "/" + kRegisteredMessagesFileName;
    platform::fd::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd.get() < 0)
        return 0;
    if (platform::fd::retryOnEintr([&] { return ::flock(fd.get(), LOCK_EX); }) != 0)
        return 0;
    std::string text;
    if (!platform::fs::appendToEnd(fd.get(), text))
        return 0;

    // Every line that reads well counts; a torn or foreign line is passed over, and
    // its number (if any) is still taken, so no number is ever handed out twice.
    std::uint32_t highest = kFirstRegisteredMessage - 1;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        std::size_t blank = line.find(' ');
        if (blank == std::string_view::npos)
            continue;
        std::uint32_t number = 0;
        auto [ptr, ec] = std::from_chars(line.data(), line.data() + blank, number);
        if (ec != std::errc() || ptr != line.data() + blank || number < kFirstRegisteredMessage
            || number > kLastRegisteredMessage)
            continue;
        if (sameName(line.substr(blank + 1), name))
            return number;
        if (number > highest)
            highest = number;
    }
    if (highest >= kLastRegisteredMessage)
        return 0;
    std::uint32_t number = highest + 1;
    std::string entry;
    if (!text.empty() && text.back() != '\n')
        entry += '\n';
    entry += std::to_string(number) + " " + std::string(name) + "\n";
    if (!platform::fs::writeAll(fd.get(), entry) || ::fsync(fd.get()) != 0)
        return 0;
    return number;
}

} // namespace platform::winmsg

std::uint32_t RegisterWindowMessageA(std::string_view name)
{
    auto folder = platform::winmsg::MessageFolder::open();
    if (!folder)
        return 0;
    return platform::winmsg::registerWindowMessage(*folder, name);
}
