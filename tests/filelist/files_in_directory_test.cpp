// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/app_error.h"
#include "filelist/folder_enumeration.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
class FilesInDirectory : public ::testing::Test
{
protected:
    // Every test writes into tmp, so none can run without it.
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }

    // Creates an empty file. A failed assertion here only returns from the helper; the test goes
    // on and fails later.
    void touch(const QString &name) const
    {
        QFile file(tmp.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
    }

    QTemporaryDir tmp;
};

// Returns the error number that at() throws for index, or 0 when the access succeeds.
int ErrorNumberAt(const FileNameArray &names, int index)
{
    try {
        names.at(index);
    } catch (const AppError &error) {
        return error.number();
    }
    return 0;
}

// A folder named folder.mp3 and a file that does not match both count as nothing, as does a
// missing folder: the array then spans 0 to 0 and holds one empty name.
TEST_F(FilesInDirectory, NothingMatchedGivesTheSingleEmptyEntry)
{
    ASSERT_TRUE(QDir(tmp.path()).mkpath("folder.mp3"));
    touch("a.wav");
    for (const QString &folder : {tmp.path(), tmp.filePath("missing")}) {
        const FileNameArray names = GetFilesInDirectory(folder, QStringLiteral("*.mp3"));
        EXPECT_EQ(names.lowerBound(), 0);
        EXPECT_EQ(names.upperBound(), 0);
        EXPECT_EQ(names[0], QString());
        EXPECT_EQ(ErrorNumberAt(names, 1), ErrorNumber::SubscriptOutOfRange);
    }
}

TEST_F(FilesInDirectory, ManyFilesComeBackAtOneToN)
{
    QStringList expected;
    // Numbers padded to three digits (track001) make name order match creation order, which
    // names() must return.
    for (int i = 1; i <= 151; ++i) {
        expected << QStringLiteral("track%1.mp3").arg(i, 3, 10, QLatin1Char('0'));
        touch(expected.last());
    }
    // The trailing slash on the folder must not change the result.
    const FileNameArray names = GetFilesInDirectory(tmp.path() + '/', QStringLiteral("*.mp3"));
    ASSERT_EQ(names.upperBound(), 151);
    EXPECT_EQ(names.lowerBound(), 1);
    EXPECT_EQ(names[1], "track001.mp3");
    EXPECT_EQ(names[151], "track151.mp3");
    EXPECT_EQ(names.names(), expected);
    EXPECT_EQ(ErrorNumberAt(names, 0), ErrorNumber::SubscriptOutOfRange);
    EXPECT_EQ(ErrorNumberAt(names, 152), ErrorNumber::SubscriptOutOfRange);
}

// Only regular files and links to them are listed; directories, links to directories, dangling
// links, pipes and names that are not UTF-8 are left out. Names come back sorted without regard to
// case.
TEST_F(FilesInDirectory, PatternsSelectFilesOnlyWithoutRegardToCase)
{
    for (const char *name : {"a.mp3", "B.MP3", ".hidden", "noext", "~x.mp3", "x.mp3x", "mp3"})
        touch(QString::fromUtf8(name));
    ASSERT_TRUE(QDir(tmp.path()).mkpath("sub.mp3"));
    ASSERT_TRUE(QFile::link(tmp.filePath("sub.mp3"), tmp.filePath("linkdir.mp3")));
    ASSERT_TRUE(QFile::link(tmp.filePath("a.mp3"), tmp.filePath("linkfile.mp3")));
    ASSERT_TRUE(QFile::link(tmp.filePath("nowhere"), tmp.filePath("dangling.mp3")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(tmp.filePath("pipe.mp3")).constData(), 0644), 0);
    // A name that is not UTF-8 has no text that opens it.
    const QByteArray raw = QFile::encodeName(tmp.filePath("raw")).append("\xff.mp3");
    // A name with a 0xFF byte cannot be built from a QString, so the POSIX call creates it from
    // raw bytes.
    const int rawFd = ::open(raw.constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(rawFd, 0);
    ::close(rawFd);

    // ~x.mp3 is two characters before the dot, so ?.mp3 leaves it out.
    const std::pair<const char *, QStringList> table[] = {
        {"*.*", {".hidden", "a.mp3", "B.MP3", "linkfile.mp3", "mp3", "noext", "x.mp3x", "~x.mp3"}},
        {"*", {".hidden", "a.mp3", "B.MP3", "linkfile.mp3", "mp3", "noext", "x.mp3x", "~x.mp3"}},
        {"*.MP3", {"a.mp3", "B.MP3", "linkfile.mp3", "~x.mp3"}},
        {"?.mp3", {"a.mp3", "B.MP3"}},
    };
    for (const auto &[pattern, expected] : table)
        EXPECT_EQ(GetFilesInDirectory(tmp.path(), QString::fromUtf8(pattern)).names(), expected) << pattern;
    ::unlink(raw.constData()); // QTemporaryDir cannot name it either
}
} // namespace
