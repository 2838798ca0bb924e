#pragma once

// The catalogue of tavrin's statements, by key. Keys compare without regard to
// the case of ASCII letters; the bytes of double-byte characters stay as they are
// (a GBK trail byte that looks like a letter is not folded). A key not in the
// catalogue gives "Select 1". Statements and keys are GBK.
//
//   CX无线基站      every station, by number read as a number
//   CX无线终端      the terminals of the stations this computer serves (:计算机)
//   Delete无线终端  the terminals whose station is gone
//   Exists无线基站  the numbers of the stations this computer serves (:计算机)
//   All台类别       number and name of every table category
//   SendMsg站IP     the address of station :编号
//   UQry_JZ_Delete, UQry_JZ_Insert, UQry_JZ_Modify      the station grid's updates
//   UQry_Dcj_Delete, UQry_Dcj_Insert, UQry_Dcj_Modify   the terminal grid's updates
//
// The update statements take every column by name and its value before the edit
// as :OLD_<column>.

#include "terminal-manager/db/Values.h"

#include <string>
#include <string_view>

namespace tavrin::db {

// The statement text, its named parameters unbound.
std::string SqlByName(std::string_view key);

// The statement with what the key binds itself: CX无线终端 and Exists无线基站 bind
// :计算机 to this computer's name (LocalComputerName), SendMsg站IP binds :编号 to
// `argument`. Every other key gives its text without values.
Statement SqlStatementByName(std::string_view key, std::string_view argument = {});

// The key folded as the catalogue compares it (ASCII letters to lower case outside
// double-byte characters).
std::string FoldSqlKey(std::string_view key);

} // namespace tavrin::db
