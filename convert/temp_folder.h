// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

/**
 * The folder for the conversion's temporary files, read afresh at each call: the
 * environment variable TEMP when it is set and not empty, taken unchanged. Otherwise
 * the private folder "tallowmere-<uid>" in the system's temporary folder, created with
 * mode 0700. The tools are run from this folder, so a private folder that is a
 * symbolic link, is not a folder, belongs to someone else or lets others in is
 * refused with an AppError: another user could have planted a program there.
 */
QString TempFolder();
