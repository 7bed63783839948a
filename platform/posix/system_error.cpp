// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/system_error.h"

#include <cerrno>

// Several errno values share one category: EACCES and EPERM are both AccessDenied, and EDQUOT
// counts as NoSpace like ENOSPC.
SystemError ClassifySystemError(int code)
{
    switch (code) {
    case ENOENT: return SystemError::NotFound;
    case ENOTDIR: return SystemError::NotAFolder;
    case EACCES:
    case EPERM: return SystemError::AccessDenied;
    case EEXIST: return SystemError::AlreadyExists;
    case ENOSPC:
    case EDQUOT: return SystemError::NoSpace;
    case EMFILE:
    case ENFILE: return SystemError::TooManyOpenFiles;
    case EIO: return SystemError::DeviceError;
    case ENOMEM: return SystemError::OutOfMemory;
    case ENAMETOOLONG:
    case EINVAL: return SystemError::BadName;
    // Any code not listed, 0 included, becomes Other.
    default: return SystemError::Other;
    }
}
