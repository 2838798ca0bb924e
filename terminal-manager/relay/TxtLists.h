#pragma once

// The exchange folder TXT beside the program and its list files, shared with the
// host program: TxtFolder + list name + ".Txt", GBK lines each ended by CR LF
// (read with CR, LF or CR LF as line end). Paths and list names are UTF-8 (file
// names on disk); line contents are GBK.

#include <string>
#include <string_view>
#include <vector>

#include "terminal-manager/relay/ListFileReader.h"

namespace tavrin {

// program folder + "TXT/"; set by InitTxtFolder() at start-up, before any thread.
extern std::string TxtFolder;

void InitTxtFolder();

// Replaces the list file with the lines (temporary file and rename). False when
// it cannot be written. Throws an AppError of class ECreateError, "Cannot create
// <folder>", when the folder is missing and cannot be created.
bool SaveTxtList(std::string_view listName, const std::vector<std::string>& lines);
// The same for a list that holds a secret: the file is its owner's alone (0600),
// also when it existed with other permissions.
bool SavePrivateTxtList(std::string_view listName, const std::vector<std::string>& lines);

// Empties lines, then reads the list file into it, up to the limit (a file that holds
// more is read that far, and the cut is logged). False (lines empty) when the file
// cannot be read: a missing file, and anything but a regular file. Throws like
// SaveTxtList. Bytes 0x00 and 0xFF are read as blanks (one assertion-log entry for
// the file).
bool LoadTxtList(std::string_view listName, std::vector<std::string>& lines, const ListLimit& limit = {});

// The lines of a list file's bytes (CR, LF or CR LF end a line).
std::vector<std::string> SplitTxtLines(std::string_view bytes);

// Creates or empties the file and writes text + CR LF. Throws an AppError of class
// EFCreateError, "Cannot Create <path>", when it cannot be created or written.
void WriteTextFile(const std::string& path, std::string_view text);

} // namespace tavrin
