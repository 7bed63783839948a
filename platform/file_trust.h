// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

/**
 * Whether the file at the path may be run as it is, from a folder that others may
 * share: a regular file, not a symbolic link, owned by the user running the program
 * and writable by neither group nor others, in a folder that others cannot write to
 * unless its sticky bit keeps them from removing or renaming entries not their own.
 * Anything else may have been put there or changed by someone else.
 */
bool IsTrustedToRun(const QString &path);
