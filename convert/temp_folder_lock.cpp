// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/temp_folder_lock.h"

#include "base/app_error.h"
#include "platform/file_lock.h"

#include <cerrno>

namespace {
// Short enough that a waiting run starts soon after the other one ends.
constexpr int RetryMilliseconds = 100;
} // namespace

QString WaitingForTempFolderCaption()
{
    return QStringLiteral("Waiting for another conversion to finish\u2026");
}

void LockTempFolder(ExclusiveFileLock &lock, const QString &lockFile, const std::function<void()> &waiting,
                    const std::function<void(int milliseconds)> &pause)
{
    // Keeps waiting() to a single call, however many tries fail.
    bool told = false;
    for (;;) {
        const int error = lock.tryLock(lockFile);
        if (error == 0)
            return;
        // Only EWOULDBLOCK means another run holds the lock. Any other errno is thrown at once.
        if (error != EWOULDBLOCK)
            throw AppError::fromErrno(error);
        if (!told) {
            waiting();
            told = true;
        }
        // There is no limit on tries: the loop ends only when the lock is taken or an error is
        // thrown.
        pause(RetryMilliseconds);
    }
}
