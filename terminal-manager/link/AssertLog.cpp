#include "terminal-manager/link/AssertLog.h"

#include "platform/clock/Clock.h"
#include "platform/fs/AtomicFile.h"
#include "platform/ini/IniFile.h"
#include "platform/text/Gbk.h"
#include "terminal-manager/link/ProgramLocation.h"

#include <sys/stat.h>

#include <atomic>
#include <fstream>

namespace tavrin {
namespace {

constexpr long long kLogBlock = 128;
constexpr long long kLogBlocksKept = 400;

std::atomic<platform::clock::Clock*> g_clock{nullptr};

std::string unitWithoutFolders(std::string_view unit)
{
    size_t cut = unit.find_last_of("/\\");
    return std::string(cut == std::string_view::npos ? unit : unit.substr(cut + 1));
}

} // namespace

std::string logFilePath() { return programFolder() + programBaseName() + ".txt"; }

std::mutex& logFileMutex()
{
    static std::mutex mutex;
    return mutex;
}

void setLogClock(platform::clock::Clock* clock) { g_clock = clock; }

platform::clock::Clock& logClock()
{
    platform::clock::Clock* clock = g_clock.load();
    return clock ? *clock : platform::clock::systemClock();
}

std::string logTimeStamp()
{
    auto now = logClock().localNow();
    return platform::clock::formatShortDate(now) + " " + platform::clock::formatLongTime(now);
}

void AppendIniLog(std::string_view value, std::string_view key, const std::string& file)
{
    try {
        std::lock_guard guard(logFileMutex());
        struct stat st { };
        if (::stat(file.c_str(), &st) == 0) {
            if (static_cast<long long>(st.st_size) / kLogBlock > kLogBlocksKept)
                platform::fs::replaceFileContents(file, "", platform::fs::Flush::File);
        }
        // A message with a line break would break the entry; it stays one line.
        std::string oneLine(value);
        for (char& c : oneLine)
            if (c == '\r' || c == '\n')
                c = ' ';
        platform::ini::writeString(file, platform::text::utf8ToGbk(programPath()), key, oneLine);
    } catch (...) {
        // The assertion log must never stop the code that reports to it.
    }
}

void AssertLog(std::string_view message, std::string_view unit, int location)
{
    std::string value = std::string(message) + " " + unitWithoutFolders(unit) + "--" + std::to_string(location);
    AppendIniLog(value, logTimeStamp(), logFilePath());
}

} // namespace tavrin
