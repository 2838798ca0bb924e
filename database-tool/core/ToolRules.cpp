#include "database-tool/core/ToolRules.h"

#include "window-platform/core/TextFunctions.h"

#include <array>
#include <cstdio>

namespace ormsby {

std::string windowTitleFor(std::string_view companyName)
{
    if (companyName.empty())
        return "连接数据库";
    return std::string(companyName) + " --- 连接数据库";
}

int centredPosition(int screenUnits, int windowUnits) { return static_cast<int>((screenUnits - windowUnits) * 0.5); }

std::string logFileFor(std::string_view dataFile)
{
    const long length = wp::len(dataFile);
    if (wp::upper(wp::right(dataFile, 8)) != "DATA.MDF")
        return {};
    return wp::left(dataFile, length - 8) + "Log.LDF";
}

std::string databaseNameFromFile(std::string_view fileName)
{
    const long underscore = wp::pos(fileName, "_");
    if (underscore == 0)
        return std::string(fileName);
    return wp::left(fileName, underscore - 1);
}

bool isSystemDatabaseName(std::string_view name)
{
    static constexpr std::array<std::string_view, 6> names = {"master", "model", "msdb", "pubs", "tempdb", "northwind"};
    for (std::string_view system : names) {
        if (name == system)
            return true;
    }
    return false;
}

bool isBackupableName(std::string_view name) { return name.find('/') == std::string_view::npos; }

std::string stampOf(const platform::clock::LocalDateTime& time)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", time.year, time.month, time.day, time.hour,
        time.minute, time.second);
    return text;
}

std::string backupFolderFor(std::string_view workingDirectory)
{
    const std::string base = wp::trim(workingDirectory);
    if (base.ends_with("/bak"))
        return base;
    return base + (base.ends_with('/') ? "" : "/") + "bak";
}

std::string backupPathFor(std::string_view workingDirectory, std::string_view name, std::string_view stamp)
{
    return backupFolderFor(workingDirectory) + "/" + std::string(name) + std::string(stamp) + ".bak";
}

bool acceptsBackupFileName(std::string_view fileName)
{
    return wp::len(fileName) > 18 && wp::upper(wp::right(fileName, 4)) == ".BAK";
}

std::string backupStampOf(std::string_view fileName)
{
    return wp::right(wp::left(fileName, wp::len(fileName) - 4), 14);
}

std::string restoreQuestion(std::string_view fileName, std::string_view name)
{
    const std::string stamp = backupStampOf(fileName);
    return "确实需要根据" + wp::mid(stamp, 1, 4) + "年" + wp::mid(stamp, 5, 2) + "月" + wp::mid(stamp, 7, 2) + "日"
        + wp::mid(stamp, 9, 2) + "时" + wp::mid(stamp, 11, 2) + "分" + wp::mid(stamp, 13, 2) + "秒的备份("
        + std::string(fileName) + ")\r\r恢复名称为 " + std::string(name) + " 的数据库吗？";
}

} // namespace ormsby
