#pragma once

// The relay's file operations in the exchange folder TXT: reading a host list
// without letting a missing folder end the caller, replacing a request file whole
// (temporary file renamed into place, so the host never reads half a request or an
// old one), and removing a file that must not be read again.

#include <string>
#include <string_view>
#include <vector>

#include "terminal-manager/relay/ListFileReader.h"

namespace tavrin {

enum class FileAccess {
    Shared, // the usual mode, as the umask gives it
    OwnerOnly, // 0600: the file carries a password
};

// TxtFolder + name + ".Txt" (name UTF-8, e.g. "T3").
std::string ExchangeFilePath(std::string_view name);

// LoadTxtList, with a folder that cannot be made counted as an unreadable list (and
// recorded in the assertion log).
bool LoadHostList(std::string_view name, std::vector<std::string>& lines, const ListLimit& limit = {});

// Creates the file anew with the lines, each ended by CR LF. False when it cannot be
// written; an existing file is then left as it was.
bool SaveListToFile(const std::vector<std::string>& lines, const std::string& path, FileAccess access);

// True when the file is gone afterwards (a missing file included).
bool RemoveExchangeFile(const std::string& path);

} // namespace tavrin
