// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/private_folder.h"

#include <QFile>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

// Returns 0 with problem set, or the errno of a failed mkdir (other than EEXIST) or lstat, leaving
// problem untouched.
int EnsurePrivateFolder(const QString &path, PrivateFolderProblem &problem)
{
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), S_IRWXU) == 0)
        ::chmod(name.constData(), S_IRWXU); // whatever the umask left of it
    else if (errno != EEXIST)
        return errno;

    struct stat entry
    { };
    // lstat reports a link at the path as IsLink instead of checking the folder it points to.
    if (::lstat(name.constData(), &entry) != 0)
        return errno;
    if (S_ISLNK(entry.st_mode))
        problem = PrivateFolderProblem::IsLink;
    else if (!S_ISDIR(entry.st_mode))
        problem = PrivateFolderProblem::NotFolder;
    else if (entry.st_uid != ::getuid())
        problem = PrivateFolderProblem::OtherOwner;
    else if (entry.st_mode & (S_IRWXG | S_IRWXO))
        problem = PrivateFolderProblem::OpenToOthers;
    else
        problem = PrivateFolderProblem::None;
    return 0;
}

QString CurrentUserNumber()
{
    // The real user id, not the effective one, which matches the ownership check above.
    return QString::number(static_cast<qulonglong>(::getuid()));
}
