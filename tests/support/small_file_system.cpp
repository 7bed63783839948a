// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/small_file_system.h"

#include "support/media_helpers.h"

#include <QDir>
#include <QStorageInfo>

SmallFileSystem::SmallFileSystem(const QString &folder, qint64 kilobytes)
    : folder_(folder)
{
    QDir().mkpath(folder);
    const ProcessResult mount = RunProcess(
        "mount", {"-t", "tmpfs", "-o", QStringLiteral("size=%1k,mode=0700").arg(kilobytes), "tmpfs", folder});
    // Set only when mount finished with exit code 0, so the destructor unmounts only what this
    // object mounted.
    mounted_ = mount.finished && mount.exitCode == 0;
}

SmallFileSystem::~SmallFileSystem()
{
    if (mounted_)
        RunProcess("umount", {"-l", folder_});
}

bool SmallFileSystem::leaveRoom(qint64 bytes) const
{
    const qint64 free = QStorageInfo(folder_).bytesAvailable();
    // With 100000 bytes free and 4096 asked, the filler holds 95904; with no more than `bytes`
    // free, nothing is written and false returns.
    return free > bytes && WriteBytes(folder_ + "/filler", QByteArray(free - bytes, 'x'));
}
