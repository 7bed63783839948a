// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

/**
 * An exFAT file system (case-insensitive, as on a USB stick) made in an image file and mounted
 * through FUSE on a folder (made when missing) for the object's lifetime; needs root, a loop device
 * and /dev/fuse.
 */
class ExfatFileSystem
{
public:
    ExfatFileSystem(const QString &image, const QString &folder, qint64 megabytes);
    ~ExfatFileSystem();
    ExfatFileSystem(const ExfatFileSystem &) = delete;
    ExfatFileSystem &operator=(const ExfatFileSystem &) = delete;

    bool mounted() const { return problem_.isEmpty(); }
    /** Why it could not be mounted; empty when it is. */
    const QString &problem() const { return problem_; }

    /** Unmounts it lazily, as a stick pulled: open files keep the detached file system alive. */
    bool detach();
    /** Mounts it again once its earlier daemon has ended (within `waitMs`): the stick put back. */
    bool remount(int waitMs = 30000);
    /** Stops its daemon, so that every call on the file system waits, as on a stalled mount; or lets it go on. */
    bool stall(bool stalled);

private:
    /** A pgrep pattern that matches this file system's daemon and no other. */
    QString daemonPattern() const;

    QString folder_;
    QString loopDevice_;
    QString problem_;
};
