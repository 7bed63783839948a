// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractListModel>
#include <QStringList>

/**
 * The list of files to convert: one row per file, its text the file's full path.
 * Rows are addressed by 1-based index; list order is conversion order and
 * duplicates are allowed.
 */
class FileListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit FileListModel(QObject *parent = nullptr);

    int count() const { return static_cast<int>(texts_.size()); }
    /** The text of the row at a 1-based index. */
    QString text(int index) const;
    void setText(int index, const QString &text);
    void append(const QString &text);
    void append(const QStringList &texts);
    /** Removes the row at a 1-based index; the rows below move up. */
    void remove(int index);
    void clear();
    const QStringList &texts() const { return texts_; }

    void setColumnCaption(const QString &caption);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void checkIndex(int index) const;

    QStringList texts_;
    QString caption_;
};

/** True when some row's text equals the text exactly (case-sensitive, no normalisation). */
bool ListContains(const FileListModel &list, const QString &text);
