// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

/** A tmpfs of the given size mounted on a folder (made when missing) for the object's lifetime; needs root. */
class SmallFileSystem
{
public:
    SmallFileSystem(const QString &folder, qint64 kilobytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool mounted() const { return mounted_; }

    /** Fills the file system with one file, "filler", until only the given room is left. */
    bool leaveRoom(qint64 bytes) const;

private:
    QString folder_;
    bool mounted_ = false;
};
