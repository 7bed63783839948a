// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/read_only_file.h"

#include <filesystem>
#include <optional>

namespace platform {

/** What a name stands for, a link followed. */
enum class EntryKind {
    Missing, // no entry under the name
    File, // a regular file
    Folder,
    Other, // a FIFO, a device, a socket
    Dangling, // a link to nothing, or to what cannot be looked at
};

/** An entry and, when it is a link, what it leads to. */
struct EntryLook
{
    EntryKind kind = EntryKind::Missing;
    std::optional<FileSnapshot> entry; // the entry itself, the link when it is one
    std::optional<FileSnapshot> target; // what the name leads to; the entry itself when it is no link
};

/** Looks at `path` with one lstat, and a stat besides only when it is a link. */
EntryLook LookAtEntry(const std::filesystem::path &path);

} // namespace platform
