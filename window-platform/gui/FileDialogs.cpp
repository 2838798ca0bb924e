#include "window-platform/gui/FileDialogs.h"

#include <QApplication>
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
        const QString path = QFileDialog::getOpenFileName(QApplication::activeWindow(), QString::fromStdString(title),
            QDir::currentPath(), QString::fromStdString(dialogFilterOf(filter)));
        if (path.isEmpty())
            return std::nullopt;
        return path.toStdString();
    }
};

} // namespace

std::string caseIgnoringPattern(const std::string& pattern)
{
    std::string out;
    for (char c : pattern) {
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        if (lower == upper)
            out += c;
        else
            out += std::string("[") + lower + upper + "]";
    }
    return out;
}

// "Data files,*.mdf,All,*.*" -> "Data files (*.[mM][dD][fF]);;All (*.*)"
std::string dialogFilterOf(const std::string& filter)
{
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char(','));
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : QString(parts[i + 1]).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            patterns << QString::fromStdString(caseIgnoringPattern(pattern.trimmed().toStdString()));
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
