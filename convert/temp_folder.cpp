// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/temp_folder.h"

#include "base/app_error.h"
#include "platform/private_folder.h"

#include <QDir>

namespace {
AppError NotPrivate(const QString &folder, const char *reason)
{
    return AppError(ErrorNumber::PathFileAccessError,
                    QStringLiteral("The temporary folder %1 is not private: %2.").arg(folder, QLatin1String(reason)));
}

QString PrivateTempFolder()
{
    // The name carries the current user's number, so each user gets a separate folder under the
    // shared temporary path.
    const QString folder = QDir(QDir::tempPath()).filePath(QStringLiteral("tallowmere-") + CurrentUserNumber());
    PrivateFolderProblem problem = PrivateFolderProblem::None;
    // A nonzero return is an errno from making or checking the folder, and it is thrown as is.
    // What is wrong with a folder that does exist comes back through `problem` instead.
    if (const int error = EnsurePrivateFolder(folder, problem))
        throw AppError::fromErrno(error);
    switch (problem) {
    case PrivateFolderProblem::None: return folder;
    case PrivateFolderProblem::IsLink: throw NotPrivate(folder, "it is a symbolic link");
    case PrivateFolderProblem::NotFolder: throw NotPrivate(folder, "it is not a folder");
    case PrivateFolderProblem::OtherOwner: throw NotPrivate(folder, "it belongs to another user");
    case PrivateFolderProblem::OpenToOthers: throw NotPrivate(folder, "other users have access to it");
    }
    // Reached only when `problem` holds a value that none of the cases names.
    return folder;
}
} // namespace

QString TempFolder()
{
    // An unset TEMP and an empty one both read as empty, so both lead to the private folder. For
    // example, a TEMP of "tmp" with current folder /home/u/work becomes /home/u/work/tmp.
    const QString temp = qEnvironmentVariable("TEMP");
    // The script runs inside the folder, so a relative TEMP would name another place there.
    if (!temp.isEmpty())
        return QDir::isRelativePath(temp) ? QDir::current().absoluteFilePath(temp) : temp;
    return PrivateTempFolder();
}
