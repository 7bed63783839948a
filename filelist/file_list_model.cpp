// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_list_model.h"

#include "base/app_error.h"

FileListModel::FileListModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

// Valid indexes are 1 to count(); 0 and count() + 1 throw, and on an empty list every index
// throws.
void FileListModel::checkIndex(int index) const
{
    if (index < 1 || index > count())
        throw AppError(ErrorNumber::SubscriptOutOfRange, QStringLiteral("Index out of bounds"));
}

QString FileListModel::text(int index) const
{
    checkIndex(index);
    return texts_[index - 1];
}

void FileListModel::setText(int index, const QString &text)
{
    checkIndex(index);
    texts_[index - 1] = text;
    // The view's rows are 0-based, so list index 1 is row 0; only the display role is reported as
    // changed.
    const QModelIndex changed = createIndex(index - 1, 0);
    Q_EMIT dataChanged(changed, changed, {Qt::DisplayRole});
}

void FileListModel::append(const QString &text)
{
    // Announces one new row at position count() before the text is stored, as the model's
    // begin/end protocol requires.
    beginInsertRows({}, count(), count());
    texts_.append(text);
    endInsertRows();
}

void FileListModel::append(const QStringList &texts)
{
    // An empty list returns early, because beginInsertRows with a last row before its first row is
    // not allowed.
    if (texts.isEmpty())
        return;
    // With 3 rows and 2 texts, the announced new rows are 3 to 4.
    beginInsertRows({}, count(), count() + static_cast<int>(texts.size()) - 1);
    texts_.append(texts);
    endInsertRows();
}

void FileListModel::remove(int index)
{
    checkIndex(index);
    beginRemoveRows({}, index - 1, index - 1);
    texts_.removeAt(index - 1);
    endRemoveRows();
}

void FileListModel::clear()
{
    beginResetModel();
    texts_.clear();
    endResetModel();
}

void FileListModel::setColumnCaption(const QString &caption)
{
    caption_ = caption;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, 0);
}

int FileListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: only the invisible root has children.
    return parent.isValid() ? 0 : count();
}

QVariant FileListModel::data(const QModelIndex &index, int role) const
{
    // An index past the end gives an empty QVariant instead of reading out of range.
    if (!index.isValid() || index.row() >= count())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return texts_[index.row()];
    return {};
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only the single column's horizontal title is the caption; every other header request goes to
    // the base class.
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return caption_;
    return QAbstractListModel::headerData(section, orientation, role);
}

Qt::ItemFlags FileListModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

bool ListContains(const FileListModel &list, const QString &text)
{
    return list.texts().contains(text, Qt::CaseSensitive);
}
