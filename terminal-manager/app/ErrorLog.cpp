#include "terminal-manager/app/ErrorLog.h"

#include "platform/fs/AtomicFile.h"
#include "platform/fs/WholeFile.h"
#include "platform/text/Gbk.h"
#include "terminal-manager/link/AssertLog.h"
#include "terminal-manager/link/ProgramLocation.h"

#include <sys/stat.h>

#include <cstdio>
#include <mutex>

namespace tavrin {
namespace {

constexpr size_t kCaptionBytes = 254;

std::string withoutLineBreaks(std::string text)
{
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    return text;
}

bool fileExists(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace

int nextErrorNumber(std::string_view logText)
{
    int count = 0;
    size_t pos = 0;
    while (pos < logText.size()) {
        size_t eol = logText.find_first_of("\r\n", pos);
        std::string_view line = logText.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos);
        if (!platform::text::trimBlanks(line).empty())
            ++count;
        if (eol == std::string_view::npos)
            break;
        pos = eol + 1;
        if (logText[eol] == '\r' && pos < logText.size() && logText[pos] == '\n')
            ++pos;
    }
    return count + 1;
}

std::string captionPart(const std::optional<std::string>& activeWindowText)
{
    if (!activeWindowText)
        return {};
    if (activeWindowText->empty())
        return platform::text::utf8ToGbk("无标题");
    return platform::text::cutAtCharacter(*activeWindowText, kCaptionBytes);
}

std::string formatErrorLine(int number, std::string_view dateTime, std::string_view caption, std::string_view className,
    std::string_view message)
{
    char serial[24];
    std::snprintf(serial, sizeof serial, "%5d", number);
    std::string text = std::string(caption) + " " + std::string(className) + " " + std::string(message);
    return std::string(serial) + " " + std::string(dateTime) + " " + withoutLineBreaks(std::move(text));
}

std::string errorPicturePath(int number)
{
    return programFolder() + programBaseName() + std::to_string(number) + ".JPG";
}

ErrorLineResult appendErrorLine(
    const std::string& logFile, std::string_view caption, std::string_view className, std::string_view message)
{
    ErrorLineResult result;
    try {
        std::lock_guard guard(logFileMutex());
        std::string text;
        if (fileExists(logFile)) {
            auto old = platform::fs::readWholeFile(logFile);
            if (!old)
                return result;
            text = std::move(*old);
        }
        result.number = nextErrorNumber(text);
        result.counted = true;
        // An unfinished last line (left by another program) must not swallow ours.
        if (!text.empty() && text.back() != '\n' && text.back() != '\r')
            text += "\r\n";
        text += formatErrorLine(result.number, logTimeStamp(), caption, className, message) + "\r\n";
        result.written = platform::fs::replaceFileContents(logFile, text, platform::fs::Flush::File);
    } catch (...) {
        result.written = false;
    }
    return result;
}

} // namespace tavrin
