// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/staged_file.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
// Image is what StageFile writes; Planted is placed at the name beforehand, so reading it back
// shows the existing file was kept.
const QByteArray Image("the program's own copy");
const QByteArray Planted("#!/bin/sh\ntouch planted-ran\n");

// lstat makes a link report its own mode rather than its target's; the mask keeps the permission
// and special bits, and a missing path gives 0.
unsigned ModeOf(const QString &path)
{
    struct stat entry
    { };
    // A failed lstat returns 0, so a missing entry reads as mode 0.
    return ::lstat(QFile::encodeName(path).constData(), &entry) == 0 ? entry.st_mode & 07777 : 0;
}

bool SetMode(const QString &path, unsigned mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

struct Case
{
    const char *name;
    unsigned folderMode;
    /** What is at the name before staging: "file MODE", "link" (to a file of ours), "dangling link", "folder". */
    const char *found;
    ExistingFile existing;
    // When kept is false, the check below expects Image with mode 0700.
    bool kept; // the planted file stays as it was
    StagedFile expected;
};

// PrintTo makes gtest show the case name in failure messages instead of raw bytes.
void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

class StagedFileRule : public ::testing::TestWithParam<Case>
{ };

TEST_P(StagedFileRule, KeepsOnlyWhatNoOneElseCouldHavePutThere)
{
    const Case c = GetParam();
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString folder = root.filePath(QStringLiteral("temp"));
    const QString path = folder + QStringLiteral("/lame");
    const QString target = root.filePath(QStringLiteral("target"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString found = QString::fromLatin1(c.found);
    // The mode after "file" is read as octal, so "file 0640" becomes 0640.
    if (found.startsWith(QLatin1String("file"))) {
        WriteTestFile(path, Planted);
        ASSERT_TRUE(SetMode(path, found.section(u' ', 1).toUInt(nullptr, 8)));
    } else if (found == QLatin1String("link")) {
        WriteTestFile(target, Planted, OwnerProgram);
        ASSERT_TRUE(QFile::link(target, path));
    } else if (found == QLatin1String("dangling link")) {
        ASSERT_TRUE(QFile::link(target, path));
    } else if (found == QLatin1String("folder")) {
        ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/inside")));
    }
    // The folder's mode is set last, after its entries are made, so a restrictive mode cannot get
    // in the way of the setup.
    ASSERT_TRUE(SetMode(folder, c.folderMode));

    // 0700 is the mode the written copy must end up with.
    EXPECT_EQ(StageFile(Image, path, 0700, c.existing), c.expected);

    // A folder that holds content cannot be replaced, so it is expected untouched.
    if (c.expected == StagedFile::Foreign) {
        EXPECT_TRUE(QDir(path + QStringLiteral("/inside")).exists());
    } else if (c.kept) {
        EXPECT_EQ(ReadTestFile(path), Planted);
    } else {
        EXPECT_EQ(ReadTestFile(path), Image);
        EXPECT_EQ(ModeOf(path), 0700u);
    }
    // A link's target is never written, nor made.
    if (found == QLatin1String("link")) {
        EXPECT_EQ(ReadTestFile(target), Planted);
    } else if (found == QLatin1String("dangling link")) {
        EXPECT_FALSE(QFile::exists(target));
    }
}

// Across the rows, an existing file is kept only if it is a plain file that neither group nor
// others may write, in a folder others may not write unless it is sticky; links are always
// replaced, and AlwaysReplace overrides all of this.
INSTANTIATE_TEST_SUITE_P(
    , StagedFileRule,
    ::testing::Values(
        Case{"NothingThere", 0755, "none", ExistingFile::KeepWhenTrusted, false, StagedFile::Ours},
        Case{"OwnFileOnlyTheOwnerWrites", 0755, "file 0700", ExistingFile::KeepWhenTrusted, true, StagedFile::Ours},
        Case{"OwnFileGroupMayRead", 0700, "file 0640", ExistingFile::KeepWhenTrusted, true, StagedFile::Ours},
        Case{"GroupWritableFile", 0755, "file 0770", ExistingFile::KeepWhenTrusted, false, StagedFile::Ours},
        Case{"OthersWritableFile", 0755, "file 0702", ExistingFile::KeepWhenTrusted, false, StagedFile::Ours},
        Case{"LinkToAFileOfOurs", 0755, "link", ExistingFile::KeepWhenTrusted, false, StagedFile::Ours},
        Case{"DanglingLink", 0755, "dangling link", ExistingFile::KeepWhenTrusted, false, StagedFile::Ours},
        Case{"FolderOthersMayWrite", 0777, "file 0700", ExistingFile::KeepWhenTrusted, false, StagedFile::Ours},
        Case{"StickyFolderOthersMayWrite", 01777, "file 0700", ExistingFile::KeepWhenTrusted, true, StagedFile::Ours},
        Case{"AlwaysReplacedEvenWhenTrusted", 0755, "file 0700", ExistingFile::AlwaysReplace, false, StagedFile::Ours},
        Case{"LinkAlwaysReplaced", 0755, "link", ExistingFile::AlwaysReplace, false, StagedFile::Ours},
        Case{"SomethingThatCannotBeRemoved", 0755, "folder", ExistingFile::KeepWhenTrusted, false,
             StagedFile::Foreign}),
    [](const ::testing::TestParamInfo<Case> &param) { return std::string(param.param.name); });

} // namespace
