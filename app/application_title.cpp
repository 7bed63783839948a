// SPDX-License-Identifier: GPL-3.0-or-later
#include "application_title.h"

#include "base/app_error.h"

// The cut comes before the length test, so even a short name loses its last word: "A B C" becomes
// "A B".
QString ApplicationTitleFrom(const QString &productName)
{
    constexpr qsizetype MaxLength = 40;
    QString title = productName;
    do {
        const qsizetype space = title.lastIndexOf(QLatin1Char(' '));
        // This is also reached after some cuts, when the rest is still over 40 characters and has
        // no space left.
        if (space < 0)
            throw AppError(ErrorNumber::InvalidProcedureCall);
        title.truncate(space);
    } while (title.size() > MaxLength);
    return title;
}
