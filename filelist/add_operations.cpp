#include "add_operations.h"

#include "folder_enumeration.h"
#include "app/app_error.h"
#include "convert/file_utilities.h"
#include "convert/path_utilities.h"

namespace {
constexpr int HiddenArchive = 34;

bool IsListable(const QString &path)
{
    if (!FileExists(path))
        return false;
    try {
        return FileAttributes(path) != HiddenArchive;
    } catch (const AppError &) {
        return false; // gone since it was listed
    }
}
} // namespace

QStringList PathsFromOpenDialog(const QStringList &picked)
{
    if (picked.size() == 1)
        return picked;
    QStringList paths;
    paths.reserve(picked.size());
    for (const QString &path : picked)
        paths << NormalizePath(path);
    return paths;
}

void AddFilesInTree(const QString &folder, const QString &pattern, Dialogs &dialogs,
                    const std::function<void(const QStringList &)> &append)
{
    const QChar separator = QLatin1Char(SeparatorOf(NativePathStyle));
    QStringList dirs{folder + separator};
    GetSubDirectories2016(dirs, true, dialogs);
    for (const QString &entry : std::as_const(dirs)) {
        const QString directory = entry.chopped(1);
        const FileNameArray names = GetFilesInDirectory(directory, pattern);
        QStringList found;
        for (int i = 1; i <= names.upperBound(); ++i) {
            const QString &name = names[i];
            if (name.startsWith(QLatin1Char('~')))
                continue;
            const QString path = directory + separator + name;
            if (IsListable(path))
                found << NormalizePath(path);
        }
        append(found);
    }
}

void AddDroppedPaths(const QStringList &paths, Dialogs &dialogs, const std::function<void(const QStringList &)> &append)
{
    for (const QString &path : paths) {
        if (FolderExists(path))
            AddFilesInTree(path, QStringLiteral("*.*"), dialogs, append);
        else
            append({path});
    }
}
