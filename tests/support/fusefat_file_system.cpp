// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/fusefat_file_system.h"

#include "support/media_helpers.h"

#include <QDir>

// The image is sized to 40 MiB with truncate and formatted as FAT32 before fusefat serves it; any
// failure leaves mounted_ false with the reason in problem_.
FusefatFileSystem::FusefatFileSystem(const QString &image, const QString &folder, const QString &options)
    : folder_(folder)
{
    QDir().mkpath(folder);
    const ProcessResult size = RunProcess("truncate", {"-s", "40M", image});
    const ProcessResult made = RunProcess("mkfs.vfat", {"-F", "32", image});
    if (size.exitCode != 0 || made.exitCode != 0) {
        // The two commands' error output is joined, since truncate and mkfs.vfat both run and
        // either may have failed.
        problem_ = "mkfs.vfat failed: " + QString::fromUtf8(size.standardError + made.standardError);
        return;
    }
    const ProcessResult mount
        = RunProcess("fusefat", {"-o", options.isEmpty() ? "rw+" : "rw+," + options, image, folder});
    mounted_ = mount.started && mount.exitCode == 0;
    if (!mounted_)
        problem_
            = "fusefat failed: " + QString::fromUtf8(mount.started ? mount.standardError : QByteArray("not installed"));
}

FusefatFileSystem::~FusefatFileSystem()
{
    // Only a successful mount is unmounted; the image file is left in place.
    if (mounted_)
        RunProcess("umount", {folder_});
}
