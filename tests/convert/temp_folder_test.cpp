// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/app_error.h"
#include "convert/temp_folder.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {
TEST(TempFolder, TempIsTakenUnchangedAndReadAtEachCall)
{
    {
        // TEMP gets a path that does not exist, with a space inside it and a slash at the end.
        // TempFolder must return it unchanged and create nothing, which is why the next check
        // finds no trace of it on disk.
        const ScopedEnvironment temp("TEMP", "/no/such/place/ with space/");
        EXPECT_EQ(TempFolder(), QStringLiteral("/no/such/place/ with space/"));
        EXPECT_FALSE(QDir(QStringLiteral("/no/such/place")).exists());
    }
    // The inner scope has already restored TEMP. A new value set here must show up in the next
    // result, so TempFolder reads the variable at each call and keeps nothing from the last one.
    const ScopedEnvironment temp("TEMP", "/elsewhere");
    EXPECT_EQ(TempFolder(), QStringLiteral("/elsewhere"));
}

// Without TEMP the folder is private, inside the system temporary folder ($TMPDIR here).
class PrivateTempFolder : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(systemTemp.isValid()); }

    // The folder expected when TEMP is absent: "tallowmere-" followed by the real user id, inside
    // systemTemp, which TMPDIR points to. For uid 1000 that is <systemTemp>/tallowmere-1000.
    QString expected() const { return systemTemp.filePath(QStringLiteral("tallowmere-%1").arg(::getuid())); }

    // This passes only when TempFolder throws an AppError with PathFileAccessError whose
    // description names the expected folder. If the call returns normally, a failure labelled with
    // what is recorded.
    void expectRefused(const char *what)
    {
        try {
            TempFolder();
            ADD_FAILURE() << what << " was accepted";
        } catch (const AppError &error) {
            EXPECT_EQ(error.number(), ErrorNumber::PathFileAccessError) << what;
            EXPECT_TRUE(error.description().contains(expected())) << what;
        }
    }

    // Member order matters. systemTemp must exist before tmpdir reads its path. Destruction runs
    // in reverse, so TEMP and TMPDIR are restored before the folder is removed.
    QTemporaryDir systemTemp;
    ScopedEnvironment tmpdir{"TMPDIR", QFile::encodeName(systemTemp.path())};
    ScopedUnset noTemp{"TEMP"};
};

TEST_F(PrivateTempFolder, IsCreatedForTheUserAloneAndUsedAgain)
{
    // The umask is cleared so that the 0700 checked below comes from TempFolder itself, not from a
    // mask that happens to clear the group and other bits.
    const mode_t oldMask = ::umask(0);
    const QString folder = TempFolder();
    ::umask(oldMask);
    EXPECT_EQ(folder, expected());
    struct stat entry
    { };
    // lstat is used rather than stat, so a symbolic link would be reported as a link and not as
    // its target.
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &entry), 0);
    EXPECT_TRUE(S_ISDIR(entry.st_mode));
    // Masking with 07777 keeps the setuid, setgid and sticky bits too, so any of those would also
    // fail the check against 0700.
    EXPECT_EQ(entry.st_mode & 07777, 0700u);
    EXPECT_EQ(entry.st_uid, ::getuid());

    // A file left inside lets the next call show that the existing folder is reused as it is, not
    // emptied or made again.
    WriteTestFile(QDir(folder).filePath("kept"), "x");
    EXPECT_EQ(TempFolder(), folder);
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath("kept")));

    // An empty TEMP must act like no TEMP and give the private folder.
    const ScopedEnvironment emptyTemp("TEMP", "");
    EXPECT_EQ(TempFolder(), folder);
}

TEST_F(PrivateTempFolder, PlantedOrOpenFoldersAreRefused)
{
    // A symbolic link to a folder that would pass every other check.
    QTemporaryDir target;
    // The target is an owner-only folder belonging to this user, so being a link is the only thing
    // that should get it refused.
    ASSERT_TRUE(QFile::setPermissions(target.path(), OwnerProgram));
    ASSERT_TRUE(QFile::link(target.path(), expected()));
    expectRefused("a symbolic link");
    ASSERT_TRUE(QFile::remove(expected()));

    WriteTestFile(expected(), "not a folder");
    expectRefused("a file");
    ASSERT_TRUE(QFile::remove(expected()));

    ASSERT_TRUE(QDir().mkdir(expected()));
    // Each mode adds group or other bits to 0700. std::stoi with base 8 reads "0750" as octal
    // 0750.
    for (const char *mode : {"0750", "0705", "0777"}) {
        ASSERT_EQ(::chmod(QFile::encodeName(expected()).constData(), std::stoi(mode, nullptr, 8)), 0);
        expectRefused(mode);
    }
}

TEST_F(PrivateTempFolder, AFolderOfAnotherUserIsRefused)
{
    // Only root may hand a folder to another uid, so the test fails here when not run as root.
    ASSERT_EQ(::geteuid(), 0u) << "only root can give a folder to another user";
    ASSERT_TRUE(QDir().mkdir(expected()));
    ASSERT_EQ(::chmod(QFile::encodeName(expected()).constData(), 0700), 0);
    ASSERT_EQ(::chown(QFile::encodeName(expected()).constData(), 12345, 12345), 0);
    expectRefused("another user's folder");
}
} // namespace
