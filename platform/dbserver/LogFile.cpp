#include "platform/dbserver/LogFile.h"

#include "platform/fd/RetryOnEintr.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>

namespace platform::dbserver {
namespace {

constexpr std::string_view kHeader = "DBSERVER-LOG 1";

bool isIdentifier(std::string_view text)
{
    if (text.size() != 32)
        return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

} // namespace

std::string formatLogFile(const LogFileContent& content)
{
    return std::string(kHeader) + "\nidentifier=" + content.identifier + "\ndatafile=" + content.dataFileName + "\n";
}

std::optional<LogFileContent> parseLogFile(std::string_view text)
{
    if (text.size() > kLogFileMaxBytes)
        return std::nullopt;
    LogFileContent content;
    bool headerSeen = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        std::string_view line = text.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos);
        pos = eol == std::string_view::npos ? text.size() : eol + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!headerSeen) {
            if (line != kHeader)
                return std::nullopt;
            headerSeen = true;
        } else if (line.starts_with("identifier=")) {
            content.identifier = std::string(line.substr(11));
        } else if (line.starts_with("datafile=")) {
            content.dataFileName = std::string(line.substr(9));
        }
    }
    if (!isIdentifier(content.identifier) || content.dataFileName.empty())
        return std::nullopt;
    return content;
}

std::string newIdentifier()
{
    unsigned char bytes[16];
    size_t got = 0;
    while (got < sizeof bytes) {
        ssize_t n = platform::fd::retryOnEintr([&] { return ::getrandom(bytes + got, sizeof bytes - got, 0); });
        if (n <= 0)
            return {};
        got += static_cast<size_t>(n);
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

} // namespace platform::dbserver
