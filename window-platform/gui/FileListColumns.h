#pragma once

// The columns of the open-file dialog's list in the programs' language: Qt's file model
// writes the type ("Folder", "backup file"), the date and the size in the words and
// format of the system's locale, which on a shop's computer is often not Chinese. This
// model sits between the dialog's view and Qt's file model and gives the column titles
// in Chinese, the type as the shop's own system names it ("文件夹", "BAK 文件"), the date
// in the Chinese locale's short format ("2024/12/17 10:09") and the size in its units;
// the names and everything else pass through. It is the dialog's proxy model (QFileDialog::setProxyModel), and
// the dialog owns it.
//
// Which threads: the GUI thread only, like every widget.

#include <QFileInfo>
#include <QIdentityProxyModel>
#include <QLocale>

#include <vector>

namespace wp {

class FileListColumns : public QIdentityProxyModel {
public:
    // The columns of Qt's file model, in its order.
    enum Column { Name = 0, Size = 1, Type = 2, Modified = 3 };

    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // What the three columns show for a file or a folder.
    static QString typeName(const QFileInfo& file);
    static QString sizeText(qint64 bytes);
    static QString modifiedText(const QDateTime& modified);

    // The widest texts each column can show, for its width before any file is listed:
    // the sizes at the top of each unit, a date and time of the widest digits, and the
    // types of folders and of the files the dialog's patterns ("*.BAK") let through.
    static std::vector<QString> widestTexts(Column column, const QStringList& patterns);
};

} // namespace wp
