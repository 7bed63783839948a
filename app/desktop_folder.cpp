// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop_folder.h"

#include "base/app_error.h"

QString GetDesktopFolder(const std::function<QString()> &lookUp, PathStyle style)
{
    QString folder = lookUp();
    if (folder.isEmpty())
        throw AppError(ErrorNumber::InvalidProcedureCall);
    const QChar separator = QLatin1Char(SeparatorOf(style));
    // The separator is added only when it is missing, so "/home/u" and "/home/u/" both give
    // "/home/u/".
    if (!folder.endsWith(separator))
        folder.append(separator);
    return folder;
}
