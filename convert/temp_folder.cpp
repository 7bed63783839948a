#include "convert/temp_folder.h"

#include "base/app_error.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {
AppError NotPrivate(const QString &folder, const char *reason)
{
    return AppError(ErrorNumber::PathFileAccessError,
                    QStringLiteral("The temporary folder %1 is not private: %2.").arg(folder, QLatin1String(reason)));
}

QString PrivateTempFolder()
{
    const QString folder =
        QDir(QDir::tempPath()).filePath(QStringLiteral("tallowmere-%1").arg(static_cast<qulonglong>(::getuid())));
    const QByteArray name = QFile::encodeName(folder);
    if (::mkdir(name.constData(), S_IRWXU) == 0)
        ::chmod(name.constData(), S_IRWXU); // whatever the umask left of it
    else if (errno != EEXIST)
        throw AppError::fromErrno(errno);

    struct stat entry {};
    if (::lstat(name.constData(), &entry) != 0)
        throw AppError::fromErrno(errno);
    if (S_ISLNK(entry.st_mode))
        throw NotPrivate(folder, "it is a symbolic link");
    if (!S_ISDIR(entry.st_mode))
        throw NotPrivate(folder, "it is not a folder");
    if (entry.st_uid != ::getuid())
        throw NotPrivate(folder, "it belongs to another user");
    if (entry.st_mode & (S_IRWXG | S_IRWXO))
        throw NotPrivate(folder, "other users have access to it");
    return folder;
}
} // namespace

QString TempFolder()
{
    const QString temp = qEnvironmentVariable("TEMP");
    // The script runs inside the folder, so a relative TEMP would name another place there.
    if (!temp.isEmpty())
        return QDir::isRelativePath(temp) ? QDir::current().absoluteFilePath(temp) : temp;
    return PrivateTempFolder();
}
