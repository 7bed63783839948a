// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/error_trap.h"
#include "filelist/folder_enumeration.h"
#include "support/scripted_dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// The procedure text that the walk's error box must name;
// AFolderThatVanishesMidWalkShowsTheErrorBoxAndTheWalkGoesOn compares the whole box text built
// from it.
const QString WalkProcedure = QStringLiteral("in Fennick2021/08/31.AddFolder.GetSubDirectories2016 ");

// Each test gets a fresh temporary folder and its own ScriptedDialogs, which records the boxes the
// walk shows instead of showing them, so boxes can be counted or compared afterwards.
class FolderTree : public ::testing::Test
{
protected:
    // An ASSERT in SetUp ends the test before its body runs, so no test works on a folder that was
    // never created.
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }

    /** The walk's form of a folder below the temporary folder: full path with a trailing separator. */
    QString entry(const QString &relative = {}) const
    {
        // Tests compare whole strings, so the trailing separator matters: with the temporary
        // folder "/tmp/x", entry() is "/tmp/x/" and entry("A/B") is "/tmp/x/A/B/".
        return relative.isEmpty() ? tmp.path() + '/' : tmp.path() + '/' + relative + '/';
    }
    void mkdirs(const QStringList &relatives) const
    {
        // mkpath creates every missing level of the relative path, and a failing path is named in
        // the message; an ASSERT here returns only from this helper.
        for (const QString &relative : relatives)
            ASSERT_TRUE(QDir(tmp.path()).mkpath(relative)) << relative.toStdString();
    }
    void touch(const QString &relative) const
    {
        QFile file(tmp.filePath(relative));
        // Opening for writing creates an empty file, which QFile closes when it goes out of scope.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << relative.toStdString();
    }
    QStringList walk(QStringList dirs)
    {
        // The walk grows the list in place, with recursion on, and the grown copy is returned; the
        // shared dialogs keep counting across calls.
        GetSubDirectories2016(dirs, true, dialogs);
        return dirs;
    }

    QTemporaryDir tmp;
    ScriptedDialogs dialogs;
};

TEST_F(FolderTree, WalksLevelByLevelWithHiddenFoldersAndNothingElse)
{
    mkdirs({"A/B/C", "A/D/E", "A/.hidden/F", "X/Y", "lone"});
    touch("A/file.mp3");
    touch("A/B/C/deep.mp3");

    // The given entries come first, in the given order, then each level in turn: the children of A
    // and of X, then their children. '.' sorts before letters, so ".hidden" leads, and the two
    // files never appear.
    EXPECT_EQ(walk({entry("A"), entry("X")}),
              QStringList({entry("A"), entry("X"), entry("A/.hidden"), entry("A/B"), entry("A/D"), entry("X/Y"),
                           entry("A/.hidden/F"), entry("A/B/C"), entry("A/D/E")}));
    // A folder with no subfolders comes back unchanged.
    EXPECT_EQ(walk({entry("lone")}), QStringList({entry("lone")}));
    EXPECT_EQ(dialogs.count("error"), 0);
}

TEST_F(FolderTree, WithoutRecursionOnlyTheChildrenAreAdded)
{
    mkdirs({"A/B/C"});
    QStringList dirs{entry("A")};
    // With recursion off only direct children are added, so C below B is never reached.
    GetSubDirectories2016(dirs, false, dialogs);
    EXPECT_EQ(dirs, QStringList({entry("A"), entry("A/B")}));
}

TEST_F(FolderTree, TheFileSystemRootIsSearched)
{
    QStringList dirs{QStringLiteral("/")};
    GetSubDirectories2016(dirs, false, dialogs);
    // The root keeps its single separator, and its children get one separator, "/tmp/" rather than
    // "//tmp/"; this relies on /tmp existing.
    EXPECT_EQ(dirs.first(), QStringLiteral("/"));
    EXPECT_TRUE(dirs.contains(QStringLiteral("/tmp/")));
}

TEST_F(FolderTree, SymbolicLinksAreFollowedButNoFolderIsWalkedTwice)
{
    mkdirs({"A/B", "E/F"});
    ASSERT_TRUE(QFile::link(tmp.filePath("A"), tmp.filePath("A/B/loop")));
    // The relative target "." makes "self" point at A/B itself.
    ASSERT_TRUE(QFile::link(QStringLiteral("."), tmp.filePath("A/B/self")));
    ASSERT_TRUE(QFile::link(tmp.filePath("E"), tmp.filePath("A/ext")));

    // "loop" and "self" lead to A and A/B, which were already walked, so neither is added; "ext"
    // leads outside the tree and is listed under the link's path, as is F below it.
    EXPECT_EQ(walk({entry("A")}), QStringList({entry("A"), entry("A/B"), entry("A/ext"), entry("A/ext/F")}));
    // A given entry is kept even when it is a folder met before, but not walked again.
    EXPECT_EQ(walk({entry("E"), entry("A/ext")}), QStringList({entry("E"), entry("A/ext"), entry("E/F")}));
}

/** Creates nested folders below base so that the walk's entry (with its separator) has exactly length characters. */
QString EntryOfLength(const QString &base, qsizetype length, QChar fill)
{
    QString entry = base + '/';
    while (entry.size() < length) {
        // Each pass adds at most 100 fill characters and a "/". For example, a base of 10
        // characters starts the entry at 11, and a length of 259 takes components of 100, 100 and
        // 45 characters: 11 → 112 → 213 → 259.
        const qsizetype room = length - entry.size() - 1; // each component ends with "/"
        entry += QString(std::min<qsizetype>(room, 100), fill) + '/';
    }
    return entry;
}

TEST_F(FolderTree, EntriesOf260CharactersAreNotSearched)
{
    const QString entry259 = EntryOfLength(tmp.path(), 259, 'a');
    const QString entry260 = EntryOfLength(tmp.path(), 260, 'b');
    ASSERT_EQ(entry259.size(), 259);
    ASSERT_EQ(entry260.size(), 260);
    // QDir().mkpath with an absolute path creates all the nested long components at once.
    ASSERT_TRUE(QDir().mkpath(entry259 + "sub"));
    ASSERT_TRUE(QDir().mkpath(entry260 + "sub"));

    // An entry of 259 characters is searched and its "sub" is added, while an entry of 260
    // characters is kept in the list but not searched.
    EXPECT_EQ(walk({entry259, entry260}), QStringList({entry259, entry260, entry259 + "sub/"}));
}

TEST_F(FolderTree, FoldersWithBadCharactersAreSkippedWithEverythingBelow)
{
    const QStringList good{QStringLiteral("Grüße"), QStringLiteral("日本"), QStringLiteral("emoji😀")};
    // Each bad name holds one rejected character: a C0 control, DEL, the C1 control NEL, or '?'.
    const QStringList bad{QStringLiteral("ctl\x01"), QStringLiteral("del\x7f"), QStringLiteral("nel\u0085"),
                          QStringLiteral("q?")};
    for (const QString &name : good + bad)
        mkdirs({"R/" + name + "/deep"});
    // Bytes that are not UTF-8 have no text that names them.
    const QByteArray raw = QFile::encodeName(tmp.filePath("R/")).append("raw\xff\xfe");
    // The raw name can only be created through the byte-level call, because no QString names it.
    ASSERT_EQ(::mkdir(raw.constData(), 0755), 0);
    ASSERT_EQ(::mkdir((raw + "/deep").constData(), 0755), 0);

    const QStringList dirs = walk({entry("R")});
    ::rmdir((raw + "/deep").constData()); // QTemporaryDir cannot name them either
    ::rmdir(raw.constData());
    QStringList expected{entry("R")};
    QStringList children;
    for (const QString &name : good)
        children << entry("R/" + name);
    // Siblings are expected in case-insensitive order, and all children come before any
    // grandchild. So none of the bad folders, nor the "deep" folders below them, may appear.
    std::sort(children.begin(), children.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    expected += children;
    for (const QString &child : std::as_const(children))
        expected << child + "deep/";
    EXPECT_EQ(dirs, expected);
}

TEST(HasBadChars, CodePointRule)
{
    // Empty and printable text passes, including no-break space, accented letters, CJK and
    // characters outside the BMP. Tab and other C0 controls, DEL, the C1 range U+0080–U+009F, '?',
    // U+FFFD and a lone surrogate are all rejected.
    const std::pair<QString, bool> table[] = {
        {QString(), false},
        {QStringLiteral("Music 2021"), false},
        {QStringLiteral("Grüße \u00a0é"), false},
        {QStringLiteral("日本😀"), false},
        {QStringLiteral("tab\t"), true},
        {QStringLiteral("\x1f"), true},
        {QStringLiteral("del\x7f"), true},
        {QStringLiteral("\u0080"), true},
        {QStringLiteral("\u009f"), true},
        {QStringLiteral("what?"), true},
        {QStringLiteral("bytes\ufffd"), true},
        {QString(QChar(0xd800)) + "lone", true},
    };
    for (const auto &[name, bad] : table)
        EXPECT_EQ(HasBadChars(name), bad) << name.toStdString();
}

TEST_F(FolderTree, AFolderThatVanishesMidWalkShowsTheErrorBoxAndTheWalkGoesOn)
{
    // Both folders exist when the walk starts; the queued lambda runs only when the walk hands
    // control to the event loop.
    mkdirs({"gone/child", "kept/child"});
    // Runs in the walk's first yield, after the first entry was found to exist.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { QDir(tmp.filePath("gone")).removeRecursively(); }, Qt::QueuedConnection);

    // "gone" was given but is dropped from the result, and the walk still finds kept/child.
    EXPECT_EQ(walk({entry("gone"), entry("kept")}), QStringList({entry("kept"), entry("kept/child")}));
    EXPECT_EQ(dialogs.errorTexts(), QStringList({ErrorBoxText(QStringLiteral("File not found"), WalkProcedure, 106)}));
}

#ifndef WALK_PROBE_PATH
#error "WALK_PROBE_PATH names the helper program that walks folders in a child process"
#endif

TEST_F(FolderTree, FoldersThatRefuseListingAreRemovedSilently)
{
    mkdirs({"a/x", "locked/inner", "noread/inner", "z"});
    const QString locked = tmp.filePath("locked");
    const QString noread = tmp.filePath("noread");
    // The temporary folder must be traversable by an unprivileged user, or the walk as nobody
    // would fail at the top.
    ASSERT_EQ(::chmod(QFile::encodeName(tmp.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0000), 0);
    // With 0311, noread can be entered but not listed; with 0000, locked can be neither entered
    // nor listed.
    ASSERT_EQ(::chmod(QFile::encodeName(noread).constData(), 0311), 0);

    // Permission bits do not hold root back, so the walk then runs as nobody.
    QStringList command{QStringLiteral(WALK_PROBE_PATH), entry(), entry("noread"), entry("z")};
    if (::geteuid() == 0) {
        QProcess check;
        // A trial run of "true" separates a host where setpriv cannot drop privileges from a
        // failure of the walk itself.
        check.start(QStringLiteral("setpriv"), {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "true"});
        ASSERT_TRUE(check.waitForFinished(10000) && check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0)
            << "cannot run as an unprivileged user here (setpriv failed)";
        command = QStringList({"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"}) + command;
    }
    QProcess probe;
    // takeFirst removes the program from the list, so the rest become its arguments.
    probe.start(command.takeFirst(), command);
    ASSERT_TRUE(probe.waitForFinished(30000));
    // On failure the child's stderr is shown.
    ASSERT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();

    ::chmod(QFile::encodeName(locked).constData(), 0755);
    ::chmod(QFile::encodeName(noread).constData(), 0755);
    // Skipping empty parts drops the empty piece left after the final newline.
    const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // "noread" was given and "locked" found; "z", given and found again, is walked once.
    EXPECT_EQ(lines, QStringList({entry(), entry("z"), entry("a"), entry("a/x"), "error boxes: 0"}));
}
} // namespace
