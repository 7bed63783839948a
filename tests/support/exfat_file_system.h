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

private:
    QString folder_;
    QString loopDevice_;
    QString problem_;
};
