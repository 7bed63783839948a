// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/app_error.h"
#include "convert/temp_folder_lock.h"
#include "platform/file_lock.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/stat.h>

namespace {
// The fixture places the lock file's path inside a fresh temporary folder.
class TempFolderLock : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }

    QTemporaryDir root;
    // This field is initialised after root because it is declared after it.
    QString lockFile = root.filePath(QStringLiteral("tallowmere.lock"));
};

// Two descriptions of one file conflict as two processes do, so one process can show it.
TEST_F(TempFolderLock, OneHolderAtATimeAndTheFileGoesWithTheLastOne)
{
    ExclusiveFileLock first;
    ExclusiveFileLock second;
    // tryLock returns 0 when it takes the lock, and an errno value otherwise.
    ASSERT_EQ(first.tryLock(lockFile), 0);
    EXPECT_EQ(second.tryLock(lockFile), EWOULDBLOCK);
    EXPECT_FALSE(second.held());

    first.release();
    // Releasing a held lock deletes the file.
    EXPECT_FALSE(QFile::exists(lockFile));
    // Once the first holder lets go, the second can lock, which creates the file again.
    ASSERT_EQ(second.tryLock(lockFile), 0);
    EXPECT_TRUE(QFile::exists(lockFile));
    second.release();
    EXPECT_FALSE(QFile::exists(lockFile));
}

TEST_F(TempFolderLock, AWaitingRunIsToldOnceAndStartsWhenTheHolderLetsGo)
{
    ExclusiveFileLock holder;
    ASSERT_EQ(holder.tryLock(lockFile), 0);
    ExclusiveFileLock waiter;
    int told = 0;
    int pauses = 0;
    // LockTempFolder tells the waiter once and then calls the pause callback between attempts; the
    // holder releases during the third pause, so the waiter takes the lock right after it.
    LockTempFolder(
        waiter, lockFile, [&] { ++told; },
        [&](int) {
            if (++pauses == 3)
                holder.release();
        });
    EXPECT_TRUE(waiter.held());
    EXPECT_EQ(told, 1);
    EXPECT_EQ(pauses, 3);
}

TEST_F(TempFolderLock, WhatIsNotAPlainFileAtTheNameIsRefusedUntouched)
{
    // A link is never followed: its target is neither made nor locked.
    const QString target = root.filePath(QStringLiteral("target"));
    ASSERT_TRUE(QFile::link(target, lockFile));
    ExclusiveFileLock lock;
    // A link at the name gives ELOOP, and its target is never created.
    EXPECT_EQ(lock.tryLock(lockFile), ELOOP);
    EXPECT_FALSE(QFile::exists(target));
    ASSERT_TRUE(QFile::remove(lockFile));

    // A FIFO would block the open.
    ASSERT_EQ(::mkfifo(QFile::encodeName(lockFile).constData(), 0600), 0);
    // A FIFO is refused with EINVAL instead of being opened.
    EXPECT_EQ(lock.tryLock(lockFile), EINVAL);
    EXPECT_FALSE(lock.held());
}

TEST_F(TempFolderLock, AMissingTempFolderIsAnErrorWithoutWaiting)
{
    ExclusiveFileLock lock;
    int told = 0;
    // A missing parent folder throws AppError before the waiting notice is given.
    EXPECT_THROW(LockTempFolder(
                     lock, root.filePath(QStringLiteral("gone/tallowmere.lock")), [&] { ++told; }, [](int) {}),
                 AppError);
    EXPECT_EQ(told, 0);
}
} // namespace
