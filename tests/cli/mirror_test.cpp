// SPDX-License-Identifier: GPL-3.0-or-later
// tallowmere-cli mirroring a small library (Artist/Album/NN Title.mp3, album art, awkward names).
#include "support/media_helpers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <utility>

namespace {

// The program under test, whose path comes from the CLI_PATH macro.
const QString Cli = QStringLiteral(CLI_PATH);

// A file's inode and modification time; if either differs between two snapshots, the file was
// replaced or rewritten rather than left alone.
struct FileState
{
    ino_t inode = 0;
    // Zero-initialized, so a file that cannot be stat'ed yields an all-zero state.
    timespec modified{};
    bool operator==(const FileState &other) const
    {
        // timespec has no operator==, so seconds and nanoseconds are compared one by one.
        return inode == other.inode && modified.tv_sec == other.modified.tv_sec
            && modified.tv_nsec == other.modified.tv_nsec;
    }
};

// Stats the path by its encoded bytes; when stat fails, the zero state is returned, and two
// missing files then compare equal.
FileState StateOf(const QString &path)
{
    struct stat status
    { };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return {status.st_ino, status.st_mtim};
}

// Builds lib with six MP3s, all encoded from one WAV: two under Artist/Album, three under a folder
// with a trailing dot whose names hold '?', a reserved device name and a trailing dot and space,
// and one under Other/Bare. It also adds album art. The portable-name tests depend on these names.
class LibraryMirror : public ::testing::Test
{
protected:
    QTemporaryDir folder_;

    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        // One second of stereo tone at 44.1 kHz, encoded into every MP3 and then removed.
        const QString wav = path("tone.wav");
        ASSERT_TRUE(WriteBytes(wav, SineWavBytes({44100, 2, 1.0})));
        for (const QString &name : QStringList{"Artist/Album/01 First.mp3", "Artist/Album/02 Second.mp3",
                                               "Artist/Late Album./08 C8 The End?.mp3", "Artist/Late Album./CON.mp3",
                                               "Artist/Late Album./trailing. .mp3", "Other/Bare/01 Alone.mp3"}) {
            QDir().mkpath(QFileInfo(path("lib/" + name)).path());
            // The title tag is the base name up to the first dot, e.g. "trailing" for "trailing.
            // .mp3" and "08 C8 The End?" for "08 C8 The End?.mp3".
            ASSERT_TRUE(EncodeMp3(wav, path("lib/" + name), {"--tt", QFileInfo(name).baseName(), "--ta", "Artist"}));
        }
        QFile::remove(wav);
        // Album art beside the audio: a JPEG that outranks a PNG, and a PNG of another album.
        image("lib/Artist/Album/Cover.JPG", "testsrc=s=96x64");
        image("lib/Artist/Album/front.png", "color=blue:s=32x32");
        image("lib/Artist/Late Album./folder.png", "color=red:s=40x30");
    }

    QString path(const QString &name) const { return folder_.filePath(name); }

    // Writes one frame of the given lavfi source; ffmpeg picks the image format from the file's
    // extension.
    void image(const QString &name, const QString &source) const
    {
        const ProcessResult run = RunProcess(
            "ffmpeg", {"-nostdin", "-v", "error", "-f", "lavfi", "-i", source, "-frames:v", "1", path(name)});
        ASSERT_EQ(run.exitCode, 0) << run.standardError.constData();
    }

    ProcessResult cli(const QStringList &arguments) const { return RunProcess(Cli, arguments, 120000, folder_.path()); }

    // The cover picture's bytes in an .m4a; empty when it has none.
    QByteArray coverOf(const QString &m4a) const
    {
        // The scratch file is removed first, so a result without a picture leaves nothing behind
        // and the previous call's cover is never read back.
        const QString scratch = path("extracted.cover");
        QFile::remove(scratch);
        // "0:v?" makes the picture stream optional, "-c copy" keeps its bytes unchanged for the
        // byte-for-byte checks, and "-update 1" writes one image instead of a numbered sequence.
        RunProcess("ffmpeg",
                   {"-nostdin", "-v", "error", "-y", "-i", m4a, "-map", "0:v?", "-c", "copy", "-f", "image2", "-update",
                    "1", scratch});
        return ReadBytes(scratch);
    }

    // Sorted paths relative to folder, so comparisons do not depend on the order the directory is
    // walked in.
    static QStringList filesBelow(const QString &folder)
    {
        QStringList files;
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(folder).relativeFilePath(it.next());
        files.sort();
        return files;
    }
};

// Album has both Cover.JPG and front.png, and the JPEG must win; Late Album has only a PNG; Bare
// gets a cut JPEG.
TEST_F(LibraryMirror, FolderArtIsTheCoverOfResultsWithoutAPictureByteForByte)
{
    // A cut JPEG: the file converts with a warning and no cover.
    QDir().mkpath(path("lib/Other/Bare"));
    // The first 300 bytes of a real JPEG: a file with a valid start that stops short.
    ASSERT_TRUE(WriteBytes(path("lib/Other/Bare/cover.jpg"), ReadBytes(path("lib/Artist/Album/Cover.JPG")).left(300)));
    const ProcessResult run = cli({"--format", "m4a", "-o", "out", "--keep-tree", "lib"});
    ASSERT_EQ(run.exitCode, 0) << run.standardError.constData();
    EXPECT_TRUE(run.standardError.contains("the folder's cover 'cover.jpg' was left out: it is damaged or cut short"))
        << run.standardError.constData();

    // Each result paired with the art whose bytes it must carry; an empty art path means no cover
    // at all.
    const std::pair<QString, QString> expected[] = {
        {"out/Artist/Album/01 First.m4a", "lib/Artist/Album/Cover.JPG"},
        {"out/Artist/Album/02 Second.m4a", "lib/Artist/Album/Cover.JPG"},
        {"out/Artist/Late Album./CON.m4a", "lib/Artist/Late Album./folder.png"},
        {"out/Other/Bare/01 Alone.m4a", ""},
    };
    for (const auto &[result, art] : expected) {
        SCOPED_TRACE(result.toStdString());
        ASSERT_TRUE(QFileInfo::exists(path(result)));
        EXPECT_EQ(coverOf(path(result)), art.isEmpty() ? QByteArray() : ReadBytes(path(art)));
    }

    // --no-tags leaves the folder's art out too; raw AAC never carries a picture.
    ASSERT_EQ(cli({"--format", "m4a", "--no-tags", "-o", "bare", "lib/Artist/Album/01 First.mp3"}).exitCode, 0);
    EXPECT_TRUE(coverOf(path("bare/01 First.m4a")).isEmpty());
    ASSERT_EQ(cli({"--id3", "-o", "raw", "lib/Artist/Album/01 First.mp3"}).exitCode, 0);
    // Any embedded copy of the cover would contain the JPEG's first 64 bytes, so their absence
    // shows that no picture reached the raw AAC.
    EXPECT_FALSE(ReadBytes(path("raw/01 First.aac")).contains(ReadBytes(path("lib/Artist/Album/Cover.JPG")).left(64)));
}

TEST_F(LibraryMirror, UpdateRedoesOnlyTheSourcesModifiedAfterTheirResults)
{
    const QStringList mirror{"--format", "m4a", "-o", "out", "--keep-tree", "lib/Artist/Album"};
    ASSERT_EQ(cli(mirror).exitCode, 0);
    const QString first = path("out/01 First.m4a");
    const QString second = path("out/02 Second.m4a");
    // Snapshots taken to show later that runs without --update leave the results untouched.
    const FileState firstBefore = StateOf(first);
    const FileState secondBefore = StateOf(second);

    // Re-tag one source (its time moves past its result's), empty the other's result.
    QThread::msleep(20);
    const QString wav = path("tone.wav");
    ASSERT_TRUE(WriteBytes(wav, SineWavBytes({44100, 2, 1.0})));
    ASSERT_TRUE(EncodeMp3(wav, path("lib/Artist/Album/01 First.mp3"), {"--tt", "Renamed"}));

    // Runs --list with the extra options and turns each line into "action result", from the first
    // and third tab-separated fields.
    const auto listed = [&](const QStringList &extra) {
        const ProcessResult list = cli(QStringList{"--list"} + extra + mirror);
        EXPECT_EQ(list.exitCode, 0) << list.standardError.constData();
        QStringList actions;
        for (const QByteArray &line : list.standardOutput.split('\n'))
            if (!line.isEmpty())
                actions << QString::fromUtf8(line.split('\t').value(0) + ' ' + line.split('\t').value(2));
        return actions;
    };
    // A plain list skips both results because they exist, --update redoes only the re-encoded
    // source, and --overwrite redoes both.
    EXPECT_EQ(listed({}), QStringList({"skip " + first, "skip " + second}));
    EXPECT_EQ(listed({"--update"}), QStringList({"update " + first, "skip " + second}));
    EXPECT_EQ(listed({"--overwrite"}), QStringList({"overwrite " + first, "overwrite " + second}));

    // Without --update nothing is redone.
    ASSERT_EQ(cli(mirror).exitCode, 0);
    EXPECT_EQ(StateOf(first), firstBefore);

    // An empty result is listed as "redo" and a missing one as "convert", while the first stays
    // "update" throughout.
    ASSERT_TRUE(WriteBytes(second, {}));
    EXPECT_EQ(listed({"-u"}), QStringList({"update " + first, "redo " + second}));
    QFile::remove(second);
    EXPECT_EQ(listed({"-u"}), QStringList({"update " + first, "convert " + second}));
    ASSERT_EQ(cli(mirror).exitCode, 0);
    EXPECT_EQ(listed({"-u"}), QStringList({"update " + first, "skip " + second}));
    const FileState secondNow = StateOf(second);
    // Converting the missing second result again gave it a new file state.
    EXPECT_FALSE(secondNow == secondBefore);

    const ProcessResult update = cli(QStringList{"--update"} + mirror);
    ASSERT_EQ(update.exitCode, 0) << update.standardError.constData();
    // Only the first result is redone; the second keeps the state it just got.
    EXPECT_TRUE(update.standardOutput.contains("1 converted, 1 skipped")) << update.standardOutput.constData();
    EXPECT_FALSE(StateOf(first) == firstBefore);
    EXPECT_EQ(StateOf(second), secondNow);
    EXPECT_TRUE(RunProcess("ffprobe", {"-v", "error", "-show_entries", "format_tags=title", first})
                    .standardOutput.contains("Renamed"));
    EXPECT_EQ(listed({"-u"}), QStringList({"skip " + first, "skip " + second}));

    // By the note a result carries of its source: a source dated in the future is redone once,
    // not at every run, and a source replaced by a file of an earlier date is redone too.
    const QString firstSource = path("lib/Artist/Album/01 First.mp3");
    // Two days ahead, the source stays newer than its result even after an update, yet it must be
    // redone only once.
    ASSERT_EQ(RunProcess("touch", {"-d", "+2 days", firstSource}).exitCode, 0);
    EXPECT_EQ(listed({"-u"}), QStringList({"update " + first, "skip " + second}));
    ASSERT_EQ(cli(QStringList{"--update"} + mirror).exitCode, 0);
    EXPECT_EQ(listed({"-u"}), QStringList({"skip " + first, "skip " + second}));
    ASSERT_TRUE(EncodeMp3(wav, firstSource, {"--tt", "Older"}));
    // 2001-01-01 is earlier than the result's time, so a test of "source newer than result" alone
    // would wrongly skip this replaced source.
    ASSERT_EQ(RunProcess("touch", {"-d", "2001-01-01", firstSource}).exitCode, 0);
    EXPECT_EQ(listed({"-u"}), QStringList({"update " + first, "skip " + second}));
}

TEST_F(LibraryMirror, BaseKeepsTheLibrarysTreeWhicheverFolderIsNamed)
{
    const struct
    {
        QStringList arguments;
        QStringList results;
    } cases[] = {
        {{"--base", "lib", "lib/Artist/Album"}, {"Artist/Album/01 First.aac", "Artist/Album/02 Second.aac"}},
        {{"--base", "lib/", "lib/Other/Bare/01 Alone.mp3"}, {"Other/Bare/01 Alone.aac"}},
        {{"--base", "lib/Artist", "--keep-tree", "lib/Artist/Album"}, {"Album/01 First.aac", "Album/02 Second.aac"}},
        {{"--keep-tree", "lib/Artist/Album"}, {"01 First.aac", "02 Second.aac"}},
    };
    // Numbers the output folders out1 to out4, so each case starts from an empty folder.
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const QString out = QStringLiteral("out%1").arg(++n);
        const ProcessResult run = cli(QStringList{"-o", out} + c.arguments);
        ASSERT_EQ(run.exitCode, 0) << run.standardError.constData();
        // --base keeps the path below it, with or without a trailing slash. --keep-tree without
        // --base keeps the path below the named folder.
        EXPECT_EQ(filesBelow(path(out)), c.results);
    }

    // lib/Other is not below lib/Artist: the run exits with 2, names the first file outside, and
    // creates no output folder.
    const ProcessResult outside = cli({"-o", "never", "--base", "lib/Artist", "lib/Artist/Album", "lib/Other"});
    EXPECT_EQ(outside.exitCode, 2);
    EXPECT_TRUE(outside.standardError.contains("'" + path("lib/Other/Bare/01 Alone.mp3").toUtf8()
                                               + "' does not lie below the --base folder 'lib/Artist'"))
        << outside.standardError.constData();
    EXPECT_FALSE(QFileInfo::exists(path("never")));
}

TEST_F(LibraryMirror, PortableNamesAreValidOnFatAndClashWithoutRegardToCase)
{
    const ProcessResult run = cli({"--portable-names", "--format", "m4a", "-o", "out", "--base", "lib", "lib/Artist"});
    ASSERT_EQ(run.exitCode, 0) << run.standardError.constData();
    // Under --portable-names the trailing dot of the folder is dropped, '?' becomes '_' and CON
    // becomes CON_, while "trailing. " keeps its name.
    EXPECT_EQ(
        filesBelow(path("out")),
        QStringList({"Artist/Album/01 First.m4a", "Artist/Album/02 Second.m4a", "Artist/Late Album/08 C8 The End_.m4a",
                     "Artist/Late Album/CON_.m4a", "Artist/Late Album/trailing. .m4a"}));

    // "x?" and "x_", "a" and "A" are one name on such a stick.
    QDir().mkpath(path("clash"));
    // Four copies of one MP3, making two pairs that share a name on FAT; without --portable-names
    // all four convert.
    for (const QString &name : QStringList{"x?.mp3", "x_.mp3", "a.mp3", "A.mp3"})
        ASSERT_TRUE(QFile::copy(path("lib/Other/Bare/01 Alone.mp3"), path("clash/" + name)));
    const ProcessResult clash = cli({"--portable-names", "-o", "flat", "clash"});
    EXPECT_EQ(clash.exitCode, 2);
    // One message for each clashing pair.
    EXPECT_EQ(clash.standardError.count("would both be converted to"), 2) << clash.standardError.constData();
    EXPECT_EQ(cli({"-o", "flat", "clash"}).exitCode, 0);
}

// An exFAT file system through FUSE on a loop device over a file: needs root and /dev/fuse.
class ExfatStick
{
public:
    // Each step that fails records its reason in why_ and returns with mounted_ false, and the
    // test's ASSERT prints that reason. The steps are a sparse 64 MiB file, mkfs.exfat, a loop
    // device from losetup -f --show (which prints the device's name), and a FUSE mount.
    explicit ExfatStick(const QString &folder)
        : image_(folder + "/stick.img")
        , mountPoint_(folder + "/stick")
    {
        if (::geteuid() != 0 || !QFileInfo::exists("/dev/fuse")) {
            why_ = "mounting needs root and /dev/fuse";
            return;
        }
        QDir().mkpath(mountPoint_);
        if (RunProcess("truncate", {"-s", "64M", image_}).exitCode != 0
            || RunProcess("mkfs.exfat", {image_}).exitCode != 0) {
            why_ = "mkfs.exfat failed";
            return;
        }
        const ProcessResult loop = RunProcess("losetup", {"-f", "--show", image_});
        loop_ = QString::fromUtf8(loop.standardOutput).trimmed();
        if (loop.exitCode != 0 || loop_.isEmpty()) {
            why_ = "no loop device: " + QString::fromUtf8(loop.standardError);
            return;
        }
        const ProcessResult mount = RunProcess("mount.exfat-fuse", {loop_, mountPoint_});
        mounted_ = mount.exitCode == 0;
        if (!mounted_)
            why_ = "mount.exfat-fuse failed: " + QString::fromUtf8(mount.standardError);
    }
    // Undoes only the steps that succeeded, unmounting before the loop device is detached.
    ~ExfatStick()
    {
        if (mounted_)
            RunProcess("umount", {mountPoint_});
        if (!loop_.isEmpty())
            RunProcess("losetup", {"-d", loop_});
    }
    bool mounted() const { return mounted_; }
    QString why() const { return why_; }
    QString mountPoint() const { return mountPoint_; }

private:
    QString image_;
    QString mountPoint_;
    QString loop_;
    bool mounted_ = false;
    QString why_;
};

TEST_F(LibraryMirror, AnExfatOutputGetsPortableNamesByDefaultSaidOnce)
{
    // The stick lives until the end of the test, so it is unmounted only after the last check.
    const ExfatStick stick(folder_.path());
    ASSERT_TRUE(stick.mounted()) << "cannot mount an exFAT file system here: " << stick.why().toStdString();
    const QString out = stick.mountPoint() + "/Music";
    // No --portable-names is given: the exFAT output alone must turn them on.
    const ProcessResult run = cli({"--format", "m4a", "-o", out, "--base", "lib", "lib/Artist/Late Album."});
    ASSERT_EQ(run.exitCode, 0) << run.standardError.constData();
    // Exactly once per run, not once per file.
    EXPECT_EQ(run.standardError.count("the output folder is on exFAT: result names are made portable\n"), 1)
        << run.standardError.constData();
    EXPECT_EQ(filesBelow(out),
              QStringList({"Artist/Late Album/08 C8 The End_.m4a", "Artist/Late Album/CON_.m4a",
                           "Artist/Late Album/trailing. .m4a"}));
    // The art made it onto the stick.
    EXPECT_EQ(coverOf(out + "/Artist/Late Album/CON_.m4a"), ReadBytes(path("lib/Artist/Late Album./folder.png")));

    // A second run finds every result whole, under the same names.
    const ProcessResult again
        = cli({"--list", "--format", "m4a", "-o", out, "--base", "lib", "lib/Artist/Late Album."});
    // The second run maps the names the same way, so it finds all three results and skips them.
    EXPECT_EQ(again.standardOutput.count("skip\t"), 3) << again.standardOutput.constData();
}

TEST_F(LibraryMirror, TheLiveLineFitsAFortyColumnTerminal)
{
    QDir().mkpath(path("many"));
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(QFile::copy(path("lib/Other/Bare/01 Alone.mp3"), path(QStringLiteral("many/%1.mp3").arg(i))));
    // The process id in the session name keeps concurrent test processes from sharing a tmux
    // session.
    const QString session = QStringLiteral("tallowmere-%1").arg(::getpid());
    const QString done = path("done");
    // After the CLI, the command touches done and then sleeps, which keeps the pane alive long
    // enough for capture-pane to read it.
    const QString command
        = QStringLiteral("cd '%1' && '%2' -j 1 -o out many; touch '%3'; sleep 60").arg(folder_.path(), Cli, done);
    const ProcessResult started
        = RunProcess("tmux", {"-f", "/dev/null", "new-session", "-d", "-s", session, "-x", "40", "-y", "20", command});
    ASSERT_EQ(started.exitCode, 0) << "tmux: " << started.standardError.constData();
    // Polls for up to 600 × 100 ms, that is 60 s.
    for (int i = 0; i < 600 && !QFileInfo::exists(done); ++i)
        QThread::msleep(100);
    const ProcessResult screen = RunProcess("tmux", {"capture-pane", "-p", "-t", session});
    // The session is killed before the ASSERT, so a failure does not leave it running.
    RunProcess("tmux", {"kill-session", "-t", session});
    ASSERT_TRUE(QFileInfo::exists(done));

    QStringList lines = QString::fromUtf8(screen.standardOutput).split('\n');
    // The blank rows of the 20-row pane are dropped before counting lines.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    // The live line, cut to 39 columns, then the summary: no line the live line left behind.
    EXPECT_EQ(lines.size(), 2) << screen.standardOutput.constData();
    EXPECT_TRUE(lines.value(0).startsWith("12/12 files, 0 failed")) << screen.standardOutput.constData();
    EXPECT_LE(lines.value(0).size(), 39);
    EXPECT_EQ(lines.value(1), "12 converted, 0 skipped, 0 failed");
}

TEST_F(LibraryMirror, UpdateCarriesChangedFolderArtToTheAlbumsResultsOnce)
{
    const QStringList mirror{"--format", "m4a", "-o", "out", "lib/Artist/Album"};
    ASSERT_EQ(cli(mirror).exitCode, 0);
    // The first field of each --list -u line, with the extra options added.
    const auto actions = [&](const QStringList &extra) {
        const ProcessResult list = cli(QStringList{"--list", "-u"} + extra + mirror);
        EXPECT_EQ(list.exitCode, 0) << list.standardError.constData();
        QStringList words;
        for (const QByteArray &line : list.standardOutput.split('\n'))
            if (!line.isEmpty())
                words << QString::fromUtf8(line.split('\t').value(0));
        return words;
    };
    EXPECT_EQ(actions({}), QStringList({"skip", "skip"}));

    // A new cover, written after the results were made.
    QThread::msleep(20);
    ASSERT_TRUE(QFile::remove(path("lib/Artist/Album/Cover.JPG")));
    image("lib/Artist/Album/Cover.JPG", "color=green:s=48x48");
    const QByteArray newCover = ReadBytes(path("lib/Artist/Album/Cover.JPG"));
    // Both results carry the album's art, so both are listed for update.
    EXPECT_EQ(actions({}), QStringList({"update", "update"}));
    EXPECT_EQ(actions({"--no-tags"}), QStringList({"skip", "skip"})); // such results carry no art

    const ProcessResult update = cli(QStringList{"-u"} + mirror);
    ASSERT_EQ(update.exitCode, 0) << update.standardError.constData();
    EXPECT_EQ(coverOf(path("out/01 First.m4a")), newCover);
    EXPECT_EQ(coverOf(path("out/02 Second.m4a")), newCover);
    EXPECT_EQ(actions({}), QStringList({"skip", "skip"}));

    // Another picture dated in the future (a camera's clock), then none: each reaches the results once.
    ASSERT_TRUE(QFile::remove(path("lib/Artist/Album/Cover.JPG")));
    image("lib/Artist/Album/Cover.JPG", "color=red:s=40x40");
    const QByteArray cover = QFile::encodeName(path("lib/Artist/Album/Cover.JPG"));
    // Access and modification times are both set to one day ahead.
    const timespec tomorrow[2] = {{time(nullptr) + 86400, 0}, {time(nullptr) + 86400, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, cover.constData(), tomorrow, 0), 0);
    // The future-dated picture is carried over once, and afterwards both results skip even though
    // its time is still ahead.
    EXPECT_EQ(actions({}), QStringList({"update", "update"}));
    ASSERT_EQ(cli(QStringList{"-u"} + mirror).exitCode, 0);
    EXPECT_EQ(coverOf(path("out/02 Second.m4a")), ReadBytes(path("lib/Artist/Album/Cover.JPG")));
    EXPECT_EQ(actions({}), QStringList({"skip", "skip"}));

    ASSERT_TRUE(QFile::remove(path("lib/Artist/Album/Cover.JPG")));
    ASSERT_TRUE(QFile::remove(path("lib/Artist/Album/front.png")));
    // Removing every picture also counts as a change: the results are updated to carry no cover.
    EXPECT_EQ(actions({}), QStringList({"update", "update"}));
    ASSERT_EQ(cli(QStringList{"-u"} + mirror).exitCode, 0);
    EXPECT_EQ(coverOf(path("out/01 First.m4a")), QByteArray());
    EXPECT_EQ(actions({}), QStringList({"skip", "skip"}));
}

TEST_F(LibraryMirror, NamesWithControlCharactersNeitherBreakLinesNorReachTheTerminal)
{
    // A tab, a newline, an escape sequence and U+009B (a terminal's one-byte CSI) in one name.
    const QByteArray odd = "Odd/tab\there\nnext\x1b[31mred\xc2\x9b"
                           "2J.mp3";
    QDir().mkpath(path("lib/Odd"));
    ASSERT_TRUE(QFile::copy(path("lib/Other/Bare/01 Alone.mp3"), path("lib/") + QString::fromUtf8(odd)));
    const QStringList run{"--format", "m4a", "-o", "out", "lib/Odd"};
    const QByteArray escaped = "tab\\there\\nnext\\x1b[31mred\\u009b2J";

    const ProcessResult list = cli(QStringList{"--list"} + run);
    ASSERT_EQ(list.exitCode, 0) << list.standardError.constData();
    // One line only, so the newline in the name did not split the listing.
    EXPECT_EQ(list.standardOutput.count('\n'), 1) << list.standardOutput.constData();
    EXPECT_TRUE(list.standardOutput.startsWith("convert\t")) << list.standardOutput.constData();
    // Twice: once in the source field and once in the destination field.
    EXPECT_EQ(list.standardOutput.count(escaped), 2) << list.standardOutput.constData();

    const ProcessResult json = cli(QStringList{"--list", "--json"} + run);
    ASSERT_EQ(json.exitCode, 0) << json.standardError.constData();
    const QJsonObject object = QJsonDocument::fromJson(json.standardOutput.trimmed()).object();
    EXPECT_EQ(object.value("action").toString(), "convert") << json.standardOutput.constData();
    // JSON carries the name exactly, with only JSON's own escaping.
    EXPECT_EQ(object.value("source").toString(), path("lib/") + QString::fromUtf8(odd));
    EXPECT_EQ(object.value("destination").toString(),
              path("out/") + QString::fromUtf8(odd).section('/', 1).replace(".mp3", ".m4a"));

    // The run's lines and summary: each name escaped, no control byte but the line ends.
    const ProcessResult converted = cli(run);
    ASSERT_EQ(converted.exitCode, 0) << converted.standardError.constData();
    EXPECT_TRUE(converted.standardOutput.contains(escaped)) << converted.standardOutput.constData();
    EXPECT_FALSE(converted.standardOutput.contains('\x1b'));
    EXPECT_FALSE(converted.standardOutput.contains("\xc2\x9b"));
    // Two lines, the result's line and the summary, so the newline in the name added none.
    EXPECT_EQ(converted.standardOutput.count('\n'), 2) << converted.standardOutput.constData();
}

} // namespace
