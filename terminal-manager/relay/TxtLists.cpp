#include "terminal-manager/relay/TxtLists.h"

#include "platform/fs/AtomicFile.h"
#include "platform/text/Gbk.h"
#include "terminal-manager/link/AppError.h"
#include "terminal-manager/link/AssertLog.h"
#include "terminal-manager/link/FrameCodec.h"
#include "terminal-manager/link/ProgramLocation.h"

#include <filesystem>

namespace tavrin {

std::string TxtFolder;

namespace {

constexpr int kListCutLocation = 42;

std::string folderWithSlash()
{
    std::string folder = TxtFolder.empty() ? programFolder() + "TXT/" : TxtFolder;
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

// Makes sure the exchange folder exists; the error is the caller's to handle.
std::string ensureTxtFolder()
{
    std::string folder = folderWithSlash();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder, ec))
        throw AppError(ErrorKind::Other, "Cannot create " + folder, std::string(kCreateErrorClass));
    return folder;
}

} // namespace

void InitTxtFolder() { TxtFolder = programFolder() + "TXT/"; }

std::vector<std::string> SplitTxtLines(std::string_view bytes)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n')
            continue;
        lines.emplace_back(bytes.substr(start, i - start));
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < bytes.size())
        lines.emplace_back(bytes.substr(start));
    return lines;
}

bool SaveTxtList(std::string_view listName, const std::vector<std::string>& lines)
{
    std::string path = ensureTxtFolder() + std::string(listName) + ".Txt";
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + "\r\n";
    return platform::fs::replaceFileContents(path, bytes, platform::fs::Flush::File);
}

bool SavePrivateTxtList(std::string_view listName, const std::vector<std::string>& lines)
{
    std::string path = ensureTxtFolder() + std::string(listName) + ".Txt";
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + "\r\n";
    return platform::fs::replaceFileContents(
        path, bytes, platform::fs::Flush::File, 0600, platform::fs::ExistingMode::Replace);
}

bool LoadTxtList(std::string_view listName, std::vector<std::string>& lines, const ListLimit& limit)
{
    lines.clear();
    std::string path = ensureTxtFolder() + std::string(listName) + ".Txt";
    std::optional<ListFile> read = ReadListFile(path, limit);
    if (!read)
        return false;
    const std::string fileName = platform::text::utf8ToGbk(listName) + ".Txt";
    if (read->cut)
        AssertLog(fileName + ": " + std::to_string(read->lines.size())
                + " lines read as far as they can count; the rest is not read",
            "U_TransTxt", kListCutLocation);
    // The host's texts go out in frames, where 0x00 starts and 0xFF ends one; valid
    // GBK holds neither, so they become blanks here, where every host file is read.
    std::size_t blanked = 0;
    for (std::string& line : read->lines)
        blanked += BlankFrameDelimiters(line);
    if (blanked > 0)
        AssertLog(fileName + ": " + std::to_string(blanked) + " bytes 0x00 or 0xFF read as blanks", "U_TransTxt", 0);
    lines = std::move(read->lines);
    return true;
}

void WriteTextFile(const std::string& path, std::string_view text)
{
    std::string bytes(text);
    bytes += "\r\n";
    // Others read these files; they only ever see the whole text.
    if (!platform::fs::replaceFileContents(path, bytes, platform::fs::Flush::File))
        throw AppError(ErrorKind::Other, "Cannot Create " + path, std::string(kFileCreateErrorClass));
}

} // namespace tavrin
