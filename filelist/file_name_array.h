// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

/**
 * Bare file names at the indexes 1 to upperBound(); when there are none, the single
 * empty name at index 0. A caller loops `for (int i = 1; i <= names.upperBound(); ++i)`.
 */
class FileNameArray
{
public:
    FileNameArray() = default;
    explicit FileNameArray(QStringList names);

    int lowerBound() const { return names_.isEmpty() ? 0 : 1; }
    int upperBound() const { return static_cast<int>(names_.size()); }
    /** The name at a 1-based index (0 only when empty); throws AppError 9 outside the bounds. */
    const QString &at(int index) const;
    const QString &operator[](int index) const { return at(index); }
    /** The names in index order, without the empty entry. */
    const QStringList &names() const { return names_; }

private:
    QStringList names_;
};
