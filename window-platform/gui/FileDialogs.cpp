#include "window-platform/gui/FileDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QStringList>

#include <filesystem>

namespace wp {
namespace {

// "Data files,*.mdf,All,*.*" -> "Data files (*.mdf);;All (*.*)"
QString qtFilterOf(const std::string& filter)
{
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char(','));
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        entries << parts[i].trimmed() + QStringLiteral(" (")
                + QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')).trimmed() + QLatin1Char(')');
    return entries.join(QStringLiteral(";;"));
}

class QtFileDialogs : public FileDialogs {
public:
    std::optional<std::string> openFile(
        const std::string& title, const std::string&, const std::string& filter) override
    {
        const QString path = QFileDialog::getOpenFileName(
            QApplication::activeWindow(), QString::fromStdString(title), QString(), qtFilterOf(filter));
        if (path.isEmpty())
            return std::nullopt;
        return path.toStdString();
    }
};

} // namespace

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

std::optional<std::string> ScriptedFileDialogs::openFile(const std::string&, const std::string&, const std::string&)
{
    ++m_shown;
    if (m_answers.empty())
        return std::nullopt;
    std::optional<std::string> answer = std::move(m_answers.front());
    m_answers.pop_front();
    return answer;
}

} // namespace wp
