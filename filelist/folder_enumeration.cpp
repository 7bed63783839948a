// SPDX-License-Identifier: GPL-3.0-or-later
#include "folder_enumeration.h"

#include "base/app_error.h"
#include "base/app_identity.h"
#include "base/error_trap.h"
#include "base/file_utilities.h"
#include "filelist/file_name_pattern.h"
#include "platform/file_system.h"
#include "platform/path_style.h"

#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <set>

namespace {
const QString ProcedureText
    = QLatin1String(AppIdentity::WalkProjectPrefix) + QStringLiteral("AddFolder.GetSubDirectories2016 ");
constexpr qsizetype LengthLimit = 260;
constexpr QChar Separator = QLatin1Char(SeparatorOf(NativePathStyle));

/** What one walk shares across its levels. */
struct Walk
{
    Dialogs &dialogs;
    std::set<EntryIdentity> visited;
};

bool IsDriveRoot(const QString &folder)
{
    return !folder.isEmpty() && std::all_of(folder.begin(), folder.end(), [](QChar c) { return c == Separator; });
}

/** Hidden system folders (exactly 22, or 1046 as a link) are not searched; a drive root always is. */
bool MaySearch(const QString &folder)
{
    if (IsDriveRoot(folder))
        return true;
    const int attributes = FileAttributes(folder);
    return attributes != 22 && attributes != 1046;
}

/** False when the folder was already walked, through this path or another. */
bool FirstVisit(Walk &walk, const QString &folder)
{
    EntryIdentity identity;
    if (ReadDirectoryIdentity(folder, identity) != 0)
        return true; // the listing meets the same failure and handles it
    return walk.visited.insert(identity).second;
}

void SortByName(QStringList &names)
{
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
}

bool IsListingRefused(int errnoValue)
{
    // Permission denied (70) and path not found (76).
    return errnoValue == EACCES || errnoValue == EPERM || errnoValue == ENOENT || errnoValue == ENOTDIR;
}

bool IsSkippedName(const QString &name)
{
    return name.size() >= LengthLimit || HasBadChars(name) || name.contains(QLatin1Char('?'))
        || name == QLatin1String(".") || name == QLatin1String("..");
}

/** Removes the first entry equal to folder and keeps the loop index on the entry being handled. */
void RemoveFirstEqual(QStringList &dirs, const QString &folder, qsizetype &index)
{
    const qsizetype at = dirs.indexOf(folder);
    if (at < 0)
        return;
    dirs.removeAt(at);
    if (at <= index)
        --index;
}

void WalkLevel(QStringList &dirs, bool recurse, Walk &walk, bool given)
{
    ErrorTrap trap(walk.dialogs, ProcedureText);
    QStringList found;

    for (qsizetype i = 0; i < dirs.size(); ++i) {
        const QString d = dirs[i];
        if (!trap.test(100, [&] { return FolderExists(d); }))
            continue;
        if (!trap.test(102, [&] { return d.size() < LengthLimit; }))
            continue;
        trap.run(104, [] { QCoreApplication::processEvents(); });
        if (!trap.test(106, [&] { return MaySearch(d); }))
            continue;
        if (!trap.test(108, [&] { return FirstVisit(walk, d); })) {
            // A given entry stays; one found by the walk leaves the result, as
            // the folder is already there under its first path.
            if (!given)
                RemoveFirstEqual(dirs, d, i);
            continue;
        }

        QStringList names;
        int error = 0;
        trap.run(110, [&] {
            error = ListSubFolders(d, names);
            SortByName(names);
        });
        for (const QString &name : std::as_const(names)) {
            trap.run(112, [] { QCoreApplication::processEvents(); });
            trap.run(114, [&] {
                if (!IsSkippedName(name))
                    found.append(d + name + Separator);
            });
        }
        if (IsListingRefused(error))
            trap.run(116, [&] { RemoveFirstEqual(dirs, d, i); });
    }

    if (recurse && !found.isEmpty())
        trap.run(118, [&] { WalkLevel(found, true, walk, false); });

    for (const QString &f : std::as_const(found)) {
        if (!trap.test(120, [&] { return FolderExists(f); }))
            continue;
        trap.run(122, [] { QCoreApplication::processEvents(); });
        if (trap.test(124, [&] { return MaySearch(f); }))
            trap.run(126, [&] { dirs.append(f); });
    }
}
} // namespace

void GetSubDirectories2016(QStringList &dirs, bool recurse, Dialogs &dialogs)
{
    Walk walk{dialogs, {}};
    WalkLevel(dirs, recurse, walk, true);
}

bool HasBadChars(const QString &name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        const char16_t code = c.unicode();
        if (c.isSurrogate() || code < 32 || (code >= 127 && code <= 159) || code == u'?' || code == 0xFFFD)
            return true;
    }
    return false;
}

FileNameArray GetFilesInDirectory(const QString &folder, const QString &pattern)
{
    const QString path = folder.endsWith(Separator) ? folder : folder + Separator;
    const FileNamePattern wanted(pattern);
    QStringList names;
    // The listing applies FileExists's own test (a regular file) to every name.
    const int error = ListFiles(
        path, [&](const QString &name) { return wanted.matches(name); }, names);
    if (error != 0 && !IsListingRefused(error))
        throw AppError::fromErrno(error);
    SortByName(names);
    return FileNameArray(std::move(names));
}
