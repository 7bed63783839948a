// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

class ExclusiveFileLock;

/** The progress caption while another run holds the TEMP folder. */
QString WaitingForTempFolderCaption();

/**
 * Takes the lock that keeps every other run (another window, another process) out of
 * the TEMP folder, whose files have fixed names. While another run holds it, calls
 * waiting() once and then pause(milliseconds) between tries, so the caller's window
 * keeps painting and answering; the lock is taken as soon as it is free. Throws
 * AppError when the lock file cannot be opened or made (no TEMP folder, or one the
 * user may not write to).
 */
void LockTempFolder(ExclusiveFileLock &lock, const QString &lockFile, const std::function<void()> &waiting,
                    const std::function<void(int milliseconds)> &pause);
