#pragma once

// The open-file dialog: the full path and the bare file name, both empty on cancel. It
// goes through a seam, so tests answer it with ScriptedFileDialogs. The dialog opens in
// the working directory, is Qt's own (in the language of the translations loaded at start),
// and its patterns ignore letter case as the programs' own file system did ("*.BAK" shows
// "shop.bak").

#include "window-platform/gui/Seam.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace wp {

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // The chosen full path, or none on cancel.
    virtual std::optional<std::string> openFile(
        const std::string& title, const std::string& extension, const std::string& filter)
        = 0;

    static FileDialogs& current() { return Seam<FileDialogs>::current(); }
    static FileDialogs& standard();
};

// GetFileOpenName: 1 with `path` and `fileName` set, 0 on cancel with both emptied.
// `filter` is "description,pattern" pairs as the programs give it ("数据文件,*.mdf").
int getFileOpenName(const std::string& title, std::string& path, std::string& fileName,
    const std::string& extension = {}, const std::string& filter = {});

// The dialog's filter for a "description,pattern" list, the patterns as the program
// writes them: "BAK files,*.BAK" -> "BAK files (*.BAK)". The dialog matches them
// without regard to letter case.
std::string dialogFilterOf(const std::string& filter);

// Answers the dialogs with the scripted paths in turn (an empty optional cancels), then
// cancels.
class ScriptedFileDialogs : public FileDialogs {
public:
    ScriptedFileDialogs()
        : m_install(*this)
    {
    }
    void answer(std::optional<std::string> path) { m_answers.push_back(std::move(path)); }
    int shownCount() const { return m_shown; }
    struct Request {
        std::string title;
        std::string extension;
        std::string filter;
    };
    const std::vector<Request>& requests() const { return m_requests; }
    std::optional<std::string> openFile(
        const std::string& title, const std::string& extension, const std::string& filter) override;

private:
    std::deque<std::optional<std::string>> m_answers;
    int m_shown = 0;
    std::vector<Request> m_requests;
    ScopedInstall<FileDialogs> m_install;
};

} // namespace wp
