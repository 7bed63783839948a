// SPDX-License-Identifier: GPL-3.0-or-later
#include "add_operations.h"

#include "folder_enumeration.h"
#include "base/app_error.h"
#include "base/file_utilities.h"
#include "base/path_utilities.h"
#include "platform/file_system.h"

namespace {
constexpr int HiddenArchive = 34;

/**
 * Whether a listed file is left out for its attribute value: exactly 34, Archive +
 * Hidden. Only a name that can carry the Hidden bit needs a look at the disk. The
 * listing has already passed every name through FileExists, so it is not asked again.
 */
bool IsHiddenArchive(const QString &directory, QChar separator, const QString &name)
{
    if (!NameMayBeHidden(name))
        return false;
    try {
        return FileAttributes(directory + separator + name) == HiddenArchive;
    } catch (const AppError &) {
        return true; // gone since it was listed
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

QString ExtensionFromAnswer(const QString &answer)
{
    const QString trimmed = answer.trimmed();
    for (const QLatin1String lead : {QLatin1String("*."), QLatin1String(".")}) {
        if (trimmed.startsWith(lead) && trimmed.size() > lead.size())
            return trimmed.mid(lead.size());
    }
    return trimmed.isEmpty() ? answer : trimmed;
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
        // A name holds no separator, so normalising the folder part once gives
        // the same text as normalising every path.
        const QString normalizedDirectory = NormalizePath(directory + separator);
        QStringList found;
        found.reserve(names.upperBound());
        for (int i = 1; i <= names.upperBound(); ++i) {
            const QString &name = names[i];
            if (name.startsWith(QLatin1Char('~')))
                continue;
            if (!IsHiddenArchive(directory, separator, name))
                found << normalizedDirectory + name;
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
