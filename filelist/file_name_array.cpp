// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_name_array.h"

#include "base/app_error.h"

FileNameArray::FileNameArray(QStringList names)
    : names_(std::move(names))
{ }

const QString &FileNameArray::at(int index) const
{
    // The empty name is static so the returned reference outlives the call; with the names
    // {"a","b"}, at(2) is "b" and at(0) throws.
    static const QString empty;
    if (names_.isEmpty() && index == 0)
        return empty;
    if (index < 1 || index > names_.size())
        throw AppError(ErrorNumber::SubscriptOutOfRange);
    return names_[index - 1];
}
