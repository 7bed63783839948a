// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_lock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
/**
 * Opens an existing lock file, else makes it. Opening first, without O_CREAT, also
 * works on another user's lock file in a sticky shared folder, where the system may
 * refuse O_CREAT on an existing file. O_NONBLOCK keeps a FIFO at the name from
 * blocking the open; it is refused just after.
 */
int OpenLockFile(const char *path)
{
    for (;;) {
        const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0 || errno != ENOENT)
            return fd;
        // Readable by everyone, so that another user's run in a shared folder can wait too.
        const int made = ::open(path, O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
        if (made >= 0 || errno != EEXIST)
            return made;
        // Made by someone else in between: open theirs.
    }
}

bool SameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
} // namespace

ExclusiveFileLock::~ExclusiveFileLock()
{
    release();
}

int ExclusiveFileLock::tryLock(const QString &path)
{
    if (held())
        return 0;
    const QByteArray native = QFile::encodeName(path);
    for (;;) {
        const int fd = OpenLockFile(native.constData());
        if (fd < 0)
            return errno;
        struct stat opened;
        const int error = ::fstat(fd, &opened) != 0 ? errno : !S_ISREG(opened.st_mode) ? EINVAL : 0;
        if (error) {
            ::close(fd);
            return error;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int lockError = errno;
            ::close(fd);
            return lockError == EINTR ? EWOULDBLOCK : lockError;
        }
        // The holder before us may have removed the file between our open and our
        // lock: then we hold a lock on a file nobody else can find. Try again.
        struct stat named;
        if (::lstat(native.constData(), &named) == 0 && SameFile(opened, named)) {
            handle_ = fd;
            path_ = native;
            return 0;
        }
        ::close(fd);
    }
}

void ExclusiveFileLock::release()
{
    if (!held())
        return;
    // Removed while still locked: a waiter that gets the lock next finds the name gone
    // (see tryLock) and makes a new file, so no two runs ever hold locks on one name.
    ::unlink(path_.constData());
    ::close(static_cast<int>(handle_));
    handle_ = -1;
    path_.clear();
}
