// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/exfat_file_system.h"

#include "support/media_helpers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace {

// Empty when the command ran and succeeded, else what it said.
QString Failure(const QString &program, const ProcessResult &run)
{
    if (run.started && run.finished && run.exitCode == 0)
        return {};
    return program + QStringLiteral(" failed: ")
        + QString::fromUtf8(run.started ? run.standardError.trimmed() : QByteArray("not installed"));
}

} // namespace

ExfatFileSystem::ExfatFileSystem(const QString &image, const QString &folder, qint64 megabytes)
    : folder_(folder)
{
    QDir().mkpath(folder);
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !file.resize(megabytes * 1024 * 1024)) {
        problem_ = QStringLiteral("cannot make the image ") + image;
        return;
    }
    file.close();
    if (problem_ = Failure("mkfs.exfat", RunProcess("mkfs.exfat", {image})); !problem_.isEmpty())
        return;
    // exfat-fuse mounts only a block device.
    const ProcessResult loop = RunProcess("losetup", {"--find", "--show", image});
    if (problem_ = Failure("losetup", loop); !problem_.isEmpty())
        return;
    loopDevice_ = QString::fromUtf8(loop.standardOutput.trimmed());
    problem_ = Failure("mount.exfat-fuse", RunProcess("mount.exfat-fuse", {loopDevice_, folder}));
}

bool ExfatFileSystem::detach()
{
    const bool detached = RunProcess("umount", {"--lazy", folder_}).exitCode == 0;
    if (detached)
        problem_ = QStringLiteral("detached");
    return detached;
}

bool ExfatFileSystem::remount(int waitMs)
{
    // A second daemon on the device while the first still flushes would damage the file system.
    QElapsedTimer waited;
    waited.start();
    while (RunProcess("pgrep", {"-f", daemonPattern()}).exitCode == 0) {
        if (waited.elapsed() > waitMs)
            return false;
        QThread::msleep(50);
    }
    problem_ = Failure("mount.exfat-fuse", RunProcess("mount.exfat-fuse", {loopDevice_, folder_}));
    return mounted();
}

QString ExfatFileSystem::daemonPattern() const
{
    // Ends after the device's name, so that /dev/loop1 does not also match another test's /dev/loop10.
    return QStringLiteral("exfat-fuse %1( |$)").arg(loopDevice_);
}

bool ExfatFileSystem::stall(bool stalled)
{
    return RunProcess("pkill", {stalled ? "-STOP" : "-CONT", "-f", daemonPattern()}).exitCode == 0;
}

ExfatFileSystem::~ExfatFileSystem()
{
    // A reader the test has just let go of may still hold a file open for a moment; after a few
    // seconds the file system is detached lazily, so that no mount outlives the test.
    if (mounted()) {
        QElapsedTimer waited;
        waited.start();
        while (RunProcess("umount", {folder_}).exitCode != 0) {
            if (waited.elapsed() > 5000) {
                RunProcess("umount", {"--lazy", folder_});
                break;
            }
            QThread::msleep(100);
        }
    }
    if (!loopDevice_.isEmpty())
        RunProcess("losetup", {"--detach", loopDevice_});
}
