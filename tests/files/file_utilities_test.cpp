// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/app_error.h"
#include "base/file_utilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Gives each test a fresh temporary folder, with helpers that write, read and list entries in it
// by name.
class FileUtilities : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }

    QString path(const QString &name) const { return tmp.filePath(name); }

    void write(const QString &name, const QByteArray &bytes, int mode = 0644)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        // The mode is set after the file is closed, so modes such as 0444 cannot block writing the
        // contents.
        ASSERT_EQ(::chmod(QFile::encodeName(path(name)).constData(), mode), 0);
    }

    QByteArray read(const QString &name) const
    {
        QFile file(path(name));
        // The sentinel "<missing>" makes a missing file compare unequal to any expected contents.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    /** The entries of the temporary folder, to see that nothing was left behind. */
    QStringList entries() const
    {
        // Hidden and system entries are listed too, sorted by name and without "." and "..", so
        // any temporary file left by a copy would show up.
        return QDir(tmp.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir tmp;
};

// Returns the AppError's number, or 0 when the call throws nothing; other exception types
// propagate.
template<class Call> int ErrorNumberOf(Call &&call)
{
    try {
        call();
    } catch (const AppError &error) {
        return error.number();
    }
    return 0;
}

// One probe row: a name below the temporary folder, the expected attribute value, and the expected
// answers of the three existence checks.
struct ProbeCase
{
    const char *name;
    int attributes;
    bool pathExists;
    bool folderExists;
    bool fileExists;
};

TEST_F(FileUtilities, ProbesOfEachKindOfEntry)
{
    write("a.txt", "a");
    write("ro.txt", "r", 0444);
    write(".hidden", "h");
    ASSERT_TRUE(QDir(tmp.path()).mkpath("dir"));
    ASSERT_TRUE(QDir(tmp.path()).mkpath(".hdir"));
    ASSERT_TRUE(QDir(tmp.path()).mkpath("rodir"));
    ASSERT_EQ(::chmod(QFile::encodeName(path("rodir")).constData(), 0555), 0);
    ASSERT_TRUE(QFile::link(path("a.txt"), path("linkfile")));
    ASSERT_TRUE(QFile::link(path("dir"), path("linkdir")));
    ASSERT_TRUE(QFile::link(path("nowhere"), path("dangling")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0644), 0);

    // By this table, a plain file is 32 and read-only adds 1 (33), a dot name adds 2 (34), and a
    // folder is 16 (17 read-only, 18 hidden). A link adds 1024, so a file link is 1056, a folder
    // link 1040, and a dangling link 1024 that does not exist. A FIFO is 0: it exists but is
    // neither file nor folder.
    const ProbeCase table[] = {
        {"a.txt", 32, true, false, true},        {"ro.txt", 33, true, false, true},
        {".hidden", 34, true, false, true},      {"dir", 16, true, true, false},
        {"dir/", 16, true, true, false},         {".hdir", 18, true, true, false},
        {"rodir", 17, true, true, false},        {"linkfile", 1056, true, false, true},
        {"linkdir", 1040, true, true, false},    {"linkdir/", 1040, true, true, false},
        {"dangling", 1024, false, false, false}, {"pipe", 0, true, false, false},
    };
    for (const ProbeCase &c : table) {
        const QString p = path(QString::fromUtf8(c.name));
        EXPECT_EQ(FileAttributes(p), c.attributes) << c.name;
        EXPECT_EQ(PathExists(p), c.pathExists) << c.name;
        EXPECT_EQ(FolderExists(p), c.folderExists) << c.name;
        EXPECT_EQ(FileExists(p), c.fileExists) << c.name;
    }
}

TEST_F(FileUtilities, MissingEmptyAndMisusedPathsAreNothing)
{
    write("a.txt", "a");
    // A missing path, an empty one, a file with a trailing separator and a path through a missing
    // folder are all "nothing". Each makes FileAttributes throw a non-zero number, and only the
    // plain missing path must give FileNotFound.
    for (const QString &p : {path("missing"), QString(), path("a.txt/"), path("missing/a.txt")}) {
        EXPECT_FALSE(PathExists(p)) << p.toStdString();
        EXPECT_FALSE(FolderExists(p)) << p.toStdString();
        EXPECT_FALSE(FileExists(p)) << p.toStdString();
        EXPECT_NE(ErrorNumberOf([&] { FileAttributes(p); }), 0) << p.toStdString();
    }
    EXPECT_EQ(ErrorNumberOf([&] { FileAttributes(path("missing")); }), ErrorNumber::FileNotFound);
}

TEST_F(FileUtilities, RemoveFileDeletesReadOnlyFilesAndStaysSilent)
{
    write("ro.txt", "r", 0444);
    bool yielded = false;
    // The queued lambda can run only if RemoveFile hands control to the event loop during the
    // call.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { yielded = true; }, Qt::QueuedConnection);
    RemoveFile(path("ro.txt"));
    EXPECT_TRUE(yielded);
    EXPECT_FALSE(QFileInfo::exists(path("ro.txt")));

    // RemoveFile says nothing about a missing path and leaves folders in place, while
    // ForceDeleteFile throws FileNotFound.
    RemoveFile(path("missing.txt"));
    ASSERT_TRUE(QDir(tmp.path()).mkpath("folder"));
    RemoveFile(path("folder"));
    EXPECT_TRUE(QFileInfo(path("folder")).isDir());

    EXPECT_EQ(ErrorNumberOf([&] { ForceDeleteFile(path("missing.txt")); }), ErrorNumber::FileNotFound);
}

TEST_F(FileUtilities, CopyFileCheckedReplacesTargetKeepingSourceModeAndTime)
{
    write("source.mp3", "new bytes", 0640);
    write("target.mp3", "old and longer bytes", 0666);
    // The source's time is moved back an hour, so a copy stamped with the current time would not
    // match.
    const QDateTime sourceTime = QFileInfo(path("source.mp3")).lastModified().addSecs(-3600);
    {
        QFile source(path("source.mp3"));
        ASSERT_TRUE(source.open(QIODevice::ReadWrite));
        ASSERT_TRUE(source.setFileTime(sourceTime, QFileDevice::FileModificationTime));
    }

    // Doubled separators are normalised before the copy.
    CopyFileChecked(tmp.path() + "//source.mp3", tmp.path() + "//target.mp3");

    EXPECT_EQ(read("target.mp3"), "new bytes");
    struct stat status;
    ASSERT_EQ(::stat(QFile::encodeName(path("target.mp3")).constData(), &status), 0);
    // The mask 07777 also covers the setuid, setgid and sticky bits; the target takes the source's
    // 0640 in place of its own 0666.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(QFileInfo(path("target.mp3")).lastModified(), sourceTime);
    EXPECT_EQ(entries(), QStringList({"source.mp3", "target.mp3"}));
}

TEST_F(FileUtilities, CopyFileCheckedSkipsWithoutATrace)
{
    write("source.mp3", "bytes");
    write("target.mp3", "old");

    // Each call is skipped without an error: a missing target folder, a missing source, blank
    // names, or a target with no folder part. The target and the folder listing stay as they were.
    CopyFileChecked(path("source.mp3"), path("missing/target.mp3"));
    CopyFileChecked(path("nosuch.mp3"), path("target.mp3"));
    CopyFileChecked(path("nosuch.mp3"), path("fresh.mp3"));
    CopyFileChecked(QStringLiteral("   "), path("fresh.mp3"));
    CopyFileChecked(path("source.mp3"), QStringLiteral("  "));
    CopyFileChecked(path("source.mp3"), QStringLiteral("fresh.mp3")); // no folder part

    EXPECT_EQ(read("target.mp3"), "old");
    EXPECT_EQ(entries(), QStringList({"source.mp3", "target.mp3"}));
}

TEST_F(FileUtilities, FailedCopiesLeaveTheTargetAsItWas)
{
    write("target.mp3", "old");
    write("readonly.mp3", "protected", 0444);
    write("source.mp3", QByteArray(1 << 20, 'x'));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0644), 0);
    ASSERT_TRUE(QDir(tmp.path()).mkpath("folder/inside"));

    // No process writes to the FIFO, so opening it for reading could wait forever. None of these
    // four calls may throw, since gtest fails a test on an uncaught exception.
    CopyFileUnchecked(path("pipe"), path("target.mp3")); // must not block on the FIFO
    CopyFileUnchecked(path("folder"), path("target.mp3"));
    CopyFileUnchecked(path("source.mp3"), path("readonly.mp3"));
    CopyFileUnchecked(path("source.mp3"), path("folder"));

    // A write that fails part-way, through a file-size limit below the source's size.
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Ignoring SIGXFSZ makes a write past the limit return an error instead of ending the process.
    const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // At 64 KiB the limit stops the 1 MiB copy part-way.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    CopyFileUnchecked(path("source.mp3"), path("target.mp3"));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);

    // The target keeps its old bytes, and no partial or temporary file is left.
    EXPECT_EQ(read("target.mp3"), "old");
    EXPECT_EQ(read("readonly.mp3"), "protected");
    EXPECT_TRUE(QFileInfo(path("folder/inside")).isDir());
    EXPECT_EQ(entries(), QStringList({"folder", "pipe", "readonly.mp3", "source.mp3", "target.mp3"}));
}

TEST_F(FileUtilities, WriteTextFileWritesUtf8AndTruncates)
{
    // The old 100 bytes are longer than the new text, so any bytes left after it would show that
    // truncation failed.
    write("script.sh", QByteArray(100, '#'));
    const QString text = QStringLiteral("Grüße ./lame 'x'\r\n");
    WriteTextFile(text, path("script.sh"));
    EXPECT_EQ(read("script.sh"), text.toUtf8());

    // The explicit length of 8 keeps the embedded zero byte that a C string would end at.
    const QByteArray bytes("\x00\x01\xff tool", 8);
    WriteBinaryFile(bytes, path("tool"));
    EXPECT_EQ(read("tool"), bytes);
}

TEST_F(FileUtilities, WritesFailWithTheRuntimeError)
{
    ASSERT_TRUE(QDir(tmp.path()).mkpath("folder"));
    // A missing folder gives PathNotFound, and the write must not create that folder.
    EXPECT_EQ(ErrorNumberOf([&] { WriteTextFile("x", path("missing/script.sh")); }), ErrorNumber::PathNotFound);
    EXPECT_EQ(ErrorNumberOf([&] { WriteBinaryFile("x", path("missing/tool")); }), ErrorNumber::PathNotFound);
    // A folder as the target gives PathFileAccessError.
    EXPECT_EQ(ErrorNumberOf([&] { WriteBinaryFile("x", path("folder")); }), ErrorNumber::PathFileAccessError);
    EXPECT_FALSE(QFileInfo::exists(path("missing")));
    try {
        WriteTextFile("x", path("missing/script.sh"));
    } catch (const AppError &error) {
        EXPECT_EQ(error.description(), QStringLiteral("Path not found"));
    }
}
} // namespace
