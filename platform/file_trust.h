// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

/**
 * Whether the file at the path may be run as it is, from a folder that others may
 * share: a regular file, not a symbolic link, owned by the user running the program
 * and writable by neither group nor others, in a folder that others cannot write to
 * unless its sticky bit keeps them from removing or renaming entries not their own.
 * Anything else may have been put there or changed by someone else.
 */
bool IsTrustedToRun(const QString &path);

/** A program the system installed, read so that a copy of it can be run. */
struct SystemProgram
{
    enum class Verdict {
        Trusted, ///< bytes holds the whole file
        Missing, ///< nothing at the path (error holds the errno)
        NotRegularFile, ///< a symbolic link, a folder, a FIFO or a device
        WritableByOthers, ///< its group or others may change it
        FolderWritableByOthers, ///< others may put another file under its name
        NotOwnedByRoot,
        Unreadable, ///< it could not be opened or read (error holds the errno)
    };
    Verdict verdict = Verdict::Missing;
    int error = 0;
    QByteArray bytes;
};

/**
 * Reads a program trusted only as the system's own programs are: a regular file (not a
 * symbolic link) owned by root that neither group nor others may write, in a folder that
 * others cannot write to. The folder and the file are opened first and the checks made on
 * those descriptors, then the bytes are read through the same one: a name swapped between
 * the check and the read is never trusted. Never throws.
 */
SystemProgram ReadSystemProgram(const QString &path);
