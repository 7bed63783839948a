// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

/**
 * A FAT32 file system made in an image file and served by fusefat on a folder (made when missing)
 * for the object's lifetime, with `options` beside rw+; needs root and /dev/fuse. fusefat has no
 * mode changes and no ftruncate, and refuses ? : " in names, as a car's stick may.
 */
class FusefatFileSystem
{
public:
    FusefatFileSystem(const QString &image, const QString &folder, const QString &options = {});
    ~FusefatFileSystem();
    FusefatFileSystem(const FusefatFileSystem &) = delete;
    FusefatFileSystem &operator=(const FusefatFileSystem &) = delete;

    bool mounted() const { return mounted_; }
    /** Why it could not be mounted; empty when it is. */
    const QString &problem() const { return problem_; }

private:
    QString folder_;
    bool mounted_ = false;
    QString problem_;
};
