#include "window-platform/gui/FileDialogs.h"

#include "window-platform/gui/KeyboardReturn.h"

#include <QDir>
#include <QFileDialog>
#include <QStringList>

#include <filesystem>

namespace wp {
namespace {

class QtFileDialogs : public FileDialogs {
public:
    std::optional<std::string> openFile(
        const std::string& title, const std::string&, const std::string& filter) override
    {
        const KeyboardReturn keyboard;
        QFileDialog dialog(keyboard.opener(), QString::fromStdString(title), QDir::currentPath(),
            QString::fromStdString(dialogFilterOf(filter)));
        // Qt's own dialog, not the desktop's: it speaks the program's language through the
        // translations loaded at start, and it matches its patterns without regard to
        // letter case, as long as the filter is not made case-sensitive.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
        keyboard.giveBack();
        if (!chosen)
            return std::nullopt;
        return dialog.selectedFiles().constFirst().toStdString();
    }
};

} // namespace

// "Data files,*.mdf,All,*.*" -> "Data files (*.mdf);;All (*.*)"
std::string dialogFilterOf(const std::string& filter)
{
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char(','));
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : QString(parts[i + 1]).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            patterns << pattern.trimmed();
        entries << parts[i].trimmed() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return entries.join(QStringLiteral(";;")).toStdString();
}

FileDialogs& FileDialogs::standard()
{
    static QtFileDialogs dialogs;
    return dialogs;
}

int getFileOpenName(const std::string& title, std::string& path, std::string& fileName, const std::string& extension,
    const std::string& filter)
{
    const std::optional<std::string> chosen = FileDialogs::current().openFile(title, extension, filter);
    if (!chosen || chosen->empty()) {
        path.clear();
        fileName.clear();
        return 0;
    }
    path = *chosen;
    fileName = std::filesystem::path(*chosen).filename().string();
    return 1;
}

std::optional<std::string> ScriptedFileDialogs::openFile(
    const std::string& title, const std::string& extension, const std::string& filter)
{
    ++m_shown;
    m_requests.push_back({title, extension, filter});
    if (m_answers.empty())
        return std::nullopt;
    std::optional<std::string> answer = std::move(m_answers.front());
    m_answers.pop_front();
    return answer;
}

} // namespace wp
