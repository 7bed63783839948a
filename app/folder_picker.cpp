// SPDX-License-Identifier: GPL-3.0-or-later
#include "folder_picker.h"

#include "base/dialogs.h"

#include <QFileInfo>

namespace {
bool IsRoot(const QString &path, PathStyle style)
{
    if (style == PathStyle::Posix)
        return path == QLatin1String("/");
    // A drive root is exactly a letter, a colon and a backslash, as "C:\"; "C:" alone is not one.
    return path.size() == 3 && path[1] == QLatin1Char(':') && path[2] == QLatin1Char('\\');
}
} // namespace

QString BrowseForFolder(Dialogs &dialogs, const QString &title, const QString &initialFolder, PathStyle style)
{
    // A folder that no longer exists, or an empty one, opens the dialog at its own start.
    const QString start = !initialFolder.isEmpty() && QFileInfo(initialFolder).isDir() ? initialFolder : QString();
    QString folder = dialogs.pickFolder(title, start);
    const QChar separator = QLatin1Char(SeparatorOf(style));
    // Every trailing separator is chopped, so "/a/b//" gives "/a/b", but a root keeps its own; a
    // cancelled empty string skips the loop.
    while (folder.size() > 1 && folder.endsWith(separator) && !IsRoot(folder, style))
        folder.chop(1);
    return folder;
}
