#pragma once

// The database tool's rules over values: the window's title, the log file beside a
// data file, the database name a data file suggests, where a backup goes and how the
// restore reads a backup's name. Lengths and positions count the GBK bytes of the
// texts, as the tool's string functions did; paths are POSIX paths.

#include "platform/clock/Clock.h"

#include <string>
#include <string_view>

namespace ormsby {

// The only database type the tool offers, and the instance its proposed server names.
inline constexpr std::string_view kDbmsName = "MSS Microsoft SQL Server 6.x";

// "好味餐厅" -> "好味餐厅 --- 连接数据库"; no company name -> "连接数据库". Not trimmed.
std::string windowTitleFor(std::string_view companyName);

// Where the window goes on a screen, in layout units: half the room left, cut toward zero.
int centredPosition(int screenUnits, int windowUnits);

// "/db/shop_Data.MDF" -> "/db/shop_Log.LDF" (the last 8 bytes, in any case, "DATA.MDF");
// any other path -> "".
std::string logFileFor(std::string_view dataFile);

// "shop_Data.MDF" -> "shop" (up to the first "_"); "shop.MDF" -> "shop.MDF"; "_x.MDF" -> "".
std::string databaseNameFromFile(std::string_view fileName);

// The names the detach refuses, compared exactly.
bool isSystemDatabaseName(std::string_view name);

// A backup file is written into the backup folder under the name alone: a name that
// holds a "/" would put it elsewhere, so the backup refuses it.
bool isBackupableName(std::string_view name);

// "yyyymmddhhmmss".
std::string stampOf(const platform::clock::LocalDateTime& time);

// The working directory itself when it ends in "/bak" (exact case), else it + "/" (not
// doubled) + "bak". Blanks around the directory are dropped.
std::string backupFolderFor(std::string_view workingDirectory);
// The backup folder, "/", the name, the stamp and ".bak".
std::string backupPathFor(std::string_view workingDirectory, std::string_view name, std::string_view stamp);

// A bare file name the restore accepts: longer than 18 bytes, ending in ".BAK" in any case.
bool acceptsBackupFileName(std::string_view fileName);
// The 14 bytes before the last 4, as they stand.
std::string backupStampOf(std::string_view fileName);
// The restore's second question, the stamp split 4, 2, 2, 2, 2, 2 around 年月日时分秒.
std::string restoreQuestion(std::string_view fileName, std::string_view name);

} // namespace ormsby
