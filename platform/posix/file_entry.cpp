// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_entry.h"
#include "platform/posix/stat_snapshot.h"

#include <sys/stat.h>

namespace platform {

namespace {

// Sorts a mode into the three kinds a stat can show; it is only given a mode that is not a link's.
EntryKind KindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return EntryKind::File;
    if (S_ISDIR(mode))
        return EntryKind::Folder;
    return EntryKind::Other;
}

} // namespace

EntryLook LookAtEntry(const std::filesystem::path &path)
{
    EntryLook look;
    struct stat status = {};
    // A failed lstat, for any reason, leaves the look Missing with neither snapshot.
    if (::lstat(path.c_str(), &status) != 0)
        return look;
    look.entry = SnapshotFromStatus(status);
    if (!S_ISLNK(status.st_mode)) {
        look.kind = KindOf(status.st_mode);
        look.target = look.entry;
        return look;
    }
    // stat follows the link; its failure makes the entry Dangling, keeping only the link's
    // snapshot.
    if (::stat(path.c_str(), &status) != 0) {
        look.kind = EntryKind::Dangling;
        return look;
    }
    look.kind = KindOf(status.st_mode);
    look.target = SnapshotFromStatus(status);
    return look;
}

} // namespace platform
