// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_mode.h"

#include <cerrno>

#include <sys/stat.h>

namespace platform {

int SetModeWhereKept(int fd, unsigned mode)
{
    // These errno values count as success: the file keeps whatever mode its file system gives it.
    if (::fchmod(fd, static_cast<mode_t>(mode)) == 0 || errno == ENOSYS || errno == EPERM || errno == ENOTSUP
        || errno == EOPNOTSUPP)
        return 0;
    return errno;
}

} // namespace platform
