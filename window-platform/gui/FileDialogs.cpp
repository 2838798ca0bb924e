#include "window-platform/gui/FileDialogs.h"

#include "window-platform/gui/FileListColumns.h"
#include "window-platform/gui/KeyboardReturn.h"
#include "window-platform/gui/WindowManagerHints.h"

#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QStringList>
#include <QStyle>
#include <QTreeView>

#include <algorithm>
#include <filesystem>

namespace wp {
namespace {

// The patterns of a dialog's filters: "BAK files (*.BAK)" -> "*.BAK".
QStringList patternsOf(const QStringList& filters)
{
    QStringList patterns;
    for (const QString& filter : filters) {
        const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
        const qsizetype close = filter.lastIndexOf(QLatin1Char(')'));
        if (open >= 0 && close > open)
            patterns << filter.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    return patterns;
}

// Qt's own dialog, not the desktop's: it speaks the program's language through the
// translations loaded at start and the list's own columns, and it matches its patterns
// without regard to letter case, as long as the filter is not made case-sensitive. Its
// columns are wide enough for what they can show, and the dialog opens wide enough for
// the columns (within the screen).
class ProgramFileDialog : public QFileDialog {
public:
    ProgramFileDialog(QWidget* opener, const std::string& title, const std::string& filter)
        : QFileDialog(
            opener, QString::fromStdString(title), QDir::currentPath(), QString::fromStdString(dialogFilterOf(filter)))
    {
        setOption(QFileDialog::DontUseNativeDialog);
        setFilter(this->filter() & ~QDir::CaseSensitive);
        setAcceptMode(QFileDialog::AcceptOpen);
        setFileMode(QFileDialog::ExistingFile);
        setViewMode(QFileDialog::Detail);
        auto* columns = new FileListColumns(this);
        setProxyModel(columns);
        m_list = findChild<QTreeView*>(QStringLiteral("treeView"));
        if (auto* files = qobject_cast<QFileSystemModel*>(columns->sourceModel()))
            connect(files, &QFileSystemModel::directoryLoaded, this, [this] { widenToContents(); });
        keepOffTaskBar(*this);
        keepPlacementTrue(*this);
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        // Shown, the dialog has its size and the list its room; the window is not on the
        // screen yet, so widening it now is not seen.
        QFileDialog::showEvent(event);
        if (m_list && !m_fitted) {
            m_fitted = true;
            sizeColumns();
            openWideEnough();
        }
    }

private:
    int cellWidth(const QString& text) const
    {
        const int margin = m_list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_list) + 1;
        return m_list->fontMetrics().horizontalAdvance(text) + 2 * margin;
    }
    void sizeColumns()
    {
        QHeaderView& header = *m_list->header();
        const QStringList patterns = patternsOf(nameFilters());
        for (auto column : {FileListColumns::Size, FileListColumns::Type, FileListColumns::Modified}) {
            int width = header.sectionSizeHint(column);
            for (const QString& text : FileListColumns::widestTexts(column, patterns))
                width = std::max(width, cellWidth(text));
            header.resizeSection(column, width);
        }
    }
    // Wide enough that the columns fit beside a vertical scroll bar, which the list gets
    // once it holds more files than it shows; kept centred where it was placed.
    void openWideEnough()
    {
        const QScrollBar* down = m_list->verticalScrollBar();
        const int scrollBar
            = down->isVisible() ? 0 : m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list);
        const int missing = m_list->header()->length() - (m_list->viewport()->width() - scrollBar);
        if (missing <= 0)
            return;
        const QRect screen = this->screen()->availableGeometry();
        const int wider = std::min(width() + missing, screen.width() - (frameGeometry().width() - width()));
        const int left = std::clamp(x() - (wider - width()) / 2, screen.left(), screen.right() - wider + 1);
        setGeometry(left, y(), wider, height());
    }
    // Names (and anything else) longer than the columns were made for widen their column
    // once the folder has been read, so nothing is cut short; the list may then scroll.
    void widenToContents()
    {
        QHeaderView& header = *m_list->header();
        const QAbstractItemView& view = *m_list;
        for (int column = 0; column < header.count(); ++column) {
            const int wanted = std::max(view.sizeHintForColumn(column), header.sectionSizeHint(column));
            if (wanted > header.sectionSize(column))
                header.resizeSection(column, wanted);
        }
    }

    QTreeView* m_list = nullptr;
    bool m_fitted = false;
};

class QtFileDialogs : public FileDialogs {
public:
    std::optional<std::string> openFile(
        const std::string& title, const std::string&, const std::string& filter) override
    {
        const KeyboardReturn keyboard;
        ProgramFileDialog dialog(dialogOwner(keyboard.opener()), title, filter);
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
