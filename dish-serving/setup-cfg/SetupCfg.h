#pragma once

// SETUP.CFG, the configuration file that quillet and ormsby share: an INI file in GBK
// with the sections SYSTEM, NETDB, CTSY and DATABASE. Names are matched without regard
// to ASCII case (the writers store `DBMS`, start-up reads `dbms`). Names and values are
// UTF-8 here and GBK in the file.
//
// These are the file's three operations; the readers and writers of the programs
// (SetupCfgReaders.h, SetupCfgWriters.h) are built on them. The file holds the database
// password in plain text because both programs read it so: nothing here logs or shows
// a value, and every write keeps the file's permission bits.

#include <span>
#include <string>
#include <string_view>

namespace quillet {

// The bare name, so the file of the working directory is the one used.
inline constexpr std::string_view kSetupFileName = "SETUP.CFG";

namespace setupcfg {

namespace section {
inline constexpr std::string_view SYSTEM = "SYSTEM";
inline constexpr std::string_view NETDB = "NETDB";
inline constexpr std::string_view CTSY = "CTSY";
inline constexpr std::string_view DATABASE = "DATABASE";
} // namespace section

namespace key {
inline constexpr std::string_view GSMC = "GSMC";
inline constexpr std::string_view Net_Loc = "Net_Loc";
inline constexpr std::string_view DBMS = "DBMS";
inline constexpr std::string_view DataBase = "DataBase";
inline constexpr std::string_view UserId = "UserId";
inline constexpr std::string_view DBPass = "DBPass";
inline constexpr std::string_view LogId = "LogId";
inline constexpr std::string_view LogPass = "LogPass";
inline constexpr std::string_view ServerName = "ServerName";
inline constexpr std::string_view DBParm = "DBParm";
inline constexpr std::string_view CTBM = "CTBM";
inline constexpr std::string_view DataFile = "DataFile";
inline constexpr std::string_view LogFile = "LogFile";
} // namespace key

// True when the file is present (a regular file, or a link to one).
bool exists(const std::string& path);

// The key's value as stored, or the default when the file, the section or the key is
// missing; a key present with an empty value reads as empty.
std::string read(
    const std::string& path, std::string_view section, std::string_view key, std::string_view defaultValue);

struct Entry {
    std::string_view section;
    std::string_view key;
    std::string_view value;
};

// Sets each key in turn, adding the key (and its section) when missing, and keeps every
// other byte of the file; the result is the file that one write per key would leave, but
// it is saved once, so the file never holds half a record. A value that cannot be
// stored (a line break, a character GBK lacks) is skipped and the others are written.
// Nothing is written when the file is missing: no program creates it. False when the
// file is missing, cannot be saved, or a value was skipped. WholeOrNothing saves
// nothing at all when any value cannot be stored.
enum class Unstorable { SkipValue, WholeOrNothing };
bool writeInOrder(
    const std::string& path, std::span<const Entry> entries, Unstorable unstorable = Unstorable::SkipValue);

// The same on a file image in GBK, for the format rules alone.
std::string writeInOrderToText(std::string_view fileText, std::span<const Entry> entries, bool* allStored = nullptr);

} // namespace setupcfg
} // namespace quillet
