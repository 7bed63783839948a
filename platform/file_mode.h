// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace platform {

/**
 * Gives the open file `fd` the permission bits `mode` where its file system keeps modes, and
 * leaves it as it is where the file system has none: FAT through FUSE has no mode change
 * (ENOSYS), the kernel's FAT refuses some (EPERM), others do not support it. 0, or the errno of
 * any other failure.
 */
int SetModeWhereKept(int fd, unsigned mode);

} // namespace platform
