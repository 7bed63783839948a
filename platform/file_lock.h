// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

/**
 * An advisory exclusive lock on a lock file, for processes that share a folder. The
 * system lets the lock go when the process ends in any way, so a crash never leaves
 * a stale lock behind; a lock file left by such a process is simply locked again.
 */
class ExclusiveFileLock
{
public:
    ExclusiveFileLock() = default;
    ExclusiveFileLock(const ExclusiveFileLock &) = delete;
    ExclusiveFileLock &operator=(const ExclusiveFileLock &) = delete;
    /** Releases and removes the lock file, as release() does. */
    ~ExclusiveFileLock();

    /**
     * One try without blocking: opens the lock file (made when missing, never through
     * a symbolic link) and locks it. 0 when this object holds the lock (also when it
     * held it already), EWOULDBLOCK while another holder has it, else the errno value
     * of the failure (ELOOP for a link, EINVAL for an entry that is not a regular file).
     */
    int tryLock(const QString &path);

    bool held() const { return handle_ >= 0; }
    /**
     * The open lock file while the lock is held, else -1. The lock lasts until every copy of
     * it is closed: a child process that inherits it holds the lock while it runs.
     */
    qintptr handle() const { return handle_; }

    /**
     * Removes the lock file while still holding the lock, then lets the lock go. A
     * waiter that opened the file before its removal finds, once it has the lock,
     * that the path no longer names that file and opens it afresh.
     */
    void release();

private:
    qintptr handle_ = -1; // the open lock file: a descriptor here
    QByteArray path_;
};
