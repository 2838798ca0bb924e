#include "window-platform/gui/FileListColumns.h"

#include <QDateTime>
#include <QFileSystemModel>

namespace wp {
namespace {

const QLocale& chinese()
{
    static const QLocale locale(QLocale::Chinese, QLocale::China);
    return locale;
}

// "*.BAK" -> "BAK", "shop.*" or "*" -> "": the suffix a pattern fixes, if any.
QString suffixOf(const QString& pattern)
{
    const qsizetype dot = pattern.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    const QString suffix = pattern.mid(dot + 1);
    return suffix.contains(QLatin1Char('*')) || suffix.contains(QLatin1Char('?')) ? QString() : suffix;
}

QString typeOfSuffix(const QString& suffix)
{
    return suffix.isEmpty() ? QStringLiteral("文件") : suffix.toUpper() + QStringLiteral(" 文件");
}

} // namespace

QVariant FileListColumns::data(const QModelIndex& index, int role) const
{
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files || !index.isValid() || index.column() == Name)
        return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    switch (index.column()) {
    case Size:
        // A folder has no size, as in Qt's own list.
        return files->isDir(source) ? QString() : sizeText(files->size(source));
    case Type:
        return typeName(files->fileInfo(source));
    case Modified:
        return modifiedText(files->lastModified(source));
    default:
        return QIdentityProxyModel::data(index, role);
    }
}

QVariant FileListColumns::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char* const titles[] = {"名称", "大小", "类型", "修改日期"};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= Name && section <= Modified)
        return QString::fromUtf8(titles[section]);
    return QIdentityProxyModel::headerData(section, orientation, role);
}

QString FileListColumns::typeName(const QFileInfo& file)
{
    return file.isDir() ? QStringLiteral("文件夹") : typeOfSuffix(file.suffix());
}

QString FileListColumns::sizeText(qint64 bytes) { return chinese().formattedDataSize(bytes); }

QString FileListColumns::modifiedText(const QDateTime& modified)
{
    return chinese().toString(modified, QLocale::ShortFormat);
}

std::vector<QString> FileListColumns::widestTexts(Column column, const QStringList& patterns)
{
    switch (column) {
    case Size: {
        std::vector<QString> texts;
        // Just below 1 KiB, 1 MiB, ... 1 EiB: the most digits in each unit.
        for (int power = 1; power <= 6; ++power)
            texts.push_back(sizeText((qint64{1} << (10 * power)) - 1));
        return texts;
    }
    case Type: {
        std::vector<QString> texts{QStringLiteral("文件夹"), typeOfSuffix({})};
        for (const QString& pattern : patterns)
            texts.push_back(typeOfSuffix(suffixOf(pattern)));
        return texts;
    }
    case Modified:
        return {modifiedText(QDateTime(QDate(2088, 12, 28), QTime(20, 58)))};
    case Name:
        break;
    }
    return {};
}

} // namespace wp
