// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

/** The kinds of failure the program tells apart in what the system reports. */
enum class SystemError {
    NotFound,
    NotAFolder,
    AccessDenied,
    AlreadyExists,
    NoSpace, ///< the disk or the user's quota is full
    TooManyOpenFiles,
    DeviceError,
    OutOfMemory,
    BadName,
    Other,
};

/** The kind of a failure code that the platform's functions return (errno here). */
SystemError ClassifySystemError(int code);
