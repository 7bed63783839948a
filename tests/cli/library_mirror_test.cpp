// SPDX-License-Identifier: GPL-3.0-or-later
// Playlists carried into an output folder, and ReplayGain measured while encoding, through the
// real tallowmere-cli on a small library synthesized at test time.
#include "cli/playlist_mirror.h"
#include "support/media_helpers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <optional>
#include <vector>

namespace {

const QString Cli = QStringLiteral(CLI_PATH);

TEST(PlaylistRewrite, EntriesNamingSourcesNameTheirResultsAndNothingElseChanges)
{
    const cli::ResultsBySource results{
        {"/lib/A/Al/01 One.mp3", "/out/A/Al/01 One.m4a"},
        {"/lib/A/Al/02 Ünï?.mp3", "/out/A/Al/02 Ünï?.m4a"},
        {"/lib/B/Other/x.mp3", "/out/B/Other/x.m4a"},
    };
    struct Case
    {
        const char *name;
        std::string playlist; // found in /lib/A/Al
        std::string destinationFolder;
        std::string expected;
    };
    const Case cases[] = {
        {"relative, same tree", "01 One.mp3\n", "/out/A/Al", "01 One.m4a\n"},
        {"relative into another folder", "../../B/Other/x.mp3\n", "/out/A/Al", "../../B/Other/x.m4a\n"},
        {"relative from a flat output", "./01 One.mp3\n../../B/Other/x.mp3\n", "/out",
         "A/Al/01 One.m4a\nB/Other/x.m4a\n"},
        {"absolute stays absolute", "/lib/A/Al/02 Ünï?.mp3\n", "/elsewhere", "/out/A/Al/02 Ünï?.m4a\n"},
        {"#EXT lines, CRLF, no last newline", "#EXTM3U\r\n#EXTINF:3,One\r\n01 One.mp3\r\n02 Ünï?.mp3", "/out/A/Al",
         "#EXTM3U\r\n#EXTINF:3,One\r\n01 One.m4a\r\n02 Ünï?.m4a"},
        {"byte order mark kept",
         "\xEF\xBB\xBF"
         "01 One.mp3\n",
         "/out/A/Al",
         "\xEF\xBB\xBF"
         "01 One.m4a\n"},
        {"other files, URLs and a comment naming a source kept",
         "cover.jpg\nhttp://host/01 One.mp3\n#01 One.mp3\n03 Gone.mp3\n\n", "/out/A/Al",
         "cover.jpg\nhttp://host/01 One.mp3\n#01 One.mp3\n03 Gone.mp3\n\n"},
        {"Latin-1 bytes of another entry kept", "caf\xE9.mp3\n01 One.mp3\n", "/out/A/Al", "caf\xE9.mp3\n01 One.m4a\n"},
        {"old Mac line ends (CR alone)", "#EXTM3U\r01 One.mp3\r02 Ünï?.mp3\r", "/out/A/Al",
         "#EXTM3U\r01 One.m4a\r02 Ünï?.m4a\r"},
        {"Windows backslashes kept", ".\\01 One.mp3\r\n..\\..\\B\\Other\\x.mp3\r\n", "/out/A/Al",
         "01 One.m4a\r\n..\\..\\B\\Other\\x.m4a\r\n"},
    };
    const cli::PlaylistTargets targets{results, {}, {"mp3"}};
    for (const Case &c : cases)
        EXPECT_EQ(cli::RewritePlaylist(c.playlist, "/lib/A/Al", c.destinationFolder, targets), c.expected) << c.name;
}

class LibraryMirror : public ::testing::Test
{
protected:
    QTemporaryDir folder_;

    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

    QString path(const QString &name) const { return folder_.filePath(name); }

    // An MP3 of a tone at `volume` (linear), with extra ffmpeg arguments (tags) before the output.
    void mp3(const QString &name, double volume, const QStringList &extra = {}) const
    {
        QDir().mkpath(QFileInfo(path(name)).path());
        const QString tone = QStringLiteral("sine=f=%1:d=3,volume=%2").arg(330 + 110 * name.size() % 440).arg(volume);
        const ProcessResult run = RunProcess(QStringLiteral("ffmpeg"),
                                             QStringList{"-nostdin", "-v", "error", "-f", "lavfi", "-i", tone, "-ac",
                                                         "2", "-c:a", "libmp3lame", "-b:a", "192k"}
                                                 + extra + QStringList{path(name)});
        ASSERT_EQ(run.exitCode, 0) << run.standardError.constData();
    }

    ProcessResult cli(const QStringList &arguments) const { return RunProcess(Cli, arguments, 120000, folder_.path()); }
};

// Each entry of the playlist that is no comment, resolved against the playlist's folder.
QStringList EntriesOf(const QString &playlist)
{
    QStringList entries;
    for (QString line : QString::fromUtf8(ReadBytes(playlist)).split('\n')) {
        line = line.remove('\r').remove(QChar(0xFEFF));
        if (!line.isEmpty() && !line.startsWith('#'))
            entries << QFileInfo(QFileInfo(playlist).dir(), line).absoluteFilePath();
    }
    return entries;
}

TEST_F(LibraryMirror, PlaylistsInTheMirrorNameOnlyResultsThatExist)
{
    mp3(QStringLiteral("Music/Trio/Encore (2024)/01 Why?.mp3"), 0.5);
    mp3(QStringLiteral("Music/Trio/Encore (2024)/02 Café: Noir.mp3"), 0.5);
    mp3(QStringLiteral("Music/Solo/Live/01 Opening.mp3"), 0.5);
    ASSERT_TRUE(WriteBytes(path("Music/Trio/Encore (2024)/Encore: Live?.m3u"),
                           "#EXTM3U\r\n#EXTINF:3,Why?\r\n01 Why?.mp3\r\n02 Café: Noir.mp3\r\n"));
    ASSERT_TRUE(WriteBytes(path("Music/Solo/Live/best of.M3U8"),
                           "../../Trio/Encore (2024)/02 Café: Noir.mp3\n"
                               + path("Music/Solo/Live/01 Opening.mp3").toUtf8() + "\n"));

    struct Case
    {
        QStringList arguments;
        QStringList playlists; // below out/; the first holds the CRLF lines, the second the absolute entry
    };
    const Case cases[] = {
        {{"--keep-tree", "Music"}, {"Trio/Encore (2024)/Encore: Live?.m3u", "Solo/Live/best of.M3U8"}},
        {{"Music"}, {"Encore: Live?.m3u", "best of.M3U8"}},
        // Placed as the results are: below the base, whichever folder is named.
        {{"--base", "Music", "Music/Trio"}, {"Trio/Encore (2024)/Encore: Live?.m3u"}},
        {{"--keep-tree", "--portable-names", "Music"},
         {"Trio/Encore (2024)/Encore_ Live_.m3u", "Solo/Live/best of.M3U8"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QDir(path("out")).removeRecursively();
        const ProcessResult run = cli(QStringList{"-o", "out", "--format", "m4a"} + c.arguments);
        ASSERT_EQ(run.exitCode, 0) << run.standardError.constData();
        QStringList written;
        QDirIterator it(path("out"), {"*.m3u", "*.M3U8"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            written << QDir(path("out")).relativeFilePath(it.next());
        written.sort();
        QStringList expected = c.playlists;
        expected.sort();
        EXPECT_EQ(written, expected);
        for (const QString &playlist : c.playlists) {
            const QStringList entries = EntriesOf(path("out/" + playlist));
            ASSERT_EQ(entries.size(), 2) << playlist.toStdString();
            for (const QString &entry : entries) {
                EXPECT_TRUE(entry.startsWith(path("out/"))) << entry.toStdString();
                EXPECT_TRUE(entry.endsWith(".m4a")) << entry.toStdString();
                EXPECT_GT(FfmpegDecodedFrames(entry), 44100) << entry.toStdString();
            }
        }
        EXPECT_TRUE(ReadBytes(path("out/" + c.playlists[0])).startsWith("#EXTM3U\r\n#EXTINF:3,Why?\r\n"));
        // The absolute entry stays absolute.
        if (c.playlists.size() > 1) {
            EXPECT_TRUE(ReadBytes(path("out/" + c.playlists[1])).contains("\n" + path("out").toUtf8()));
        }
    }

    // A mirror inside the library is no part of it: the same command again skips everything.
    for (int run = 0; run < 2; ++run) {
        const ProcessResult inside = cli({"-o", "Music/mirror", "--keep-tree", "Music"});
        EXPECT_EQ(inside.exitCode, 0) << inside.standardError.constData();
        EXPECT_TRUE(inside.standardOutput.contains(run == 0 ? "3 converted, 0 skipped" : "0 converted, 3 skipped"))
            << inside.standardOutput.constData();
    }

    QDir(path("out")).removeRecursively();
    ASSERT_EQ(cli({"-o", "out", "--keep-tree", "--no-playlists", "Music"}).exitCode, 0);
    EXPECT_FALSE(QFile::exists(path("out/Trio/Encore (2024)/Encore: Live?.m3u")));
    EXPECT_TRUE(QFile::exists(path("out/Trio/Encore (2024)/01 Why?.aac")));
}

TEST_F(LibraryMirror, APlaylistCopiedByARunOverOneAlbumStillNamesTheOtherAlbumsResults)
{
    mp3(QStringLiteral("Music/A/One/01 a.mp3"), 0.5);
    mp3(QStringLiteral("Music/A/One/.hidden.mp3"), 0.5);
    mp3(QStringLiteral("Music/B/Two/01 b.mp3"), 0.5);
    ASSERT_TRUE(QFile::link(path("Music"), path("linked library")));
    // A playlist saved on Windows (backslashes, CRLF), the same entry with slashes and through a
    // link to the library, and a hidden file, which no run takes.
    const QByteArray throughLink = path("linked library/A/One/01 a.mp3").toUtf8();
    ASSERT_TRUE(WriteBytes(path("Music/B/Two/mix.m3u"),
                           "01 b.mp3\r\n..\\..\\A\\One\\01 a.mp3\r\n../../A/One/01 a.mp3\r\n" + throughLink
                               + "\r\n../../A/One/.hidden.mp3\r\n"));
    const QByteArray mirrored = "01 b.m4a\r\n..\\..\\A\\One\\01 a.m4a\r\n../../A/One/01 a.m4a\r\n"
        + path("out/A/One/01 a.m4a").toUtf8() + "\r\n../../A/One/.hidden.mp3\r\n";

    ASSERT_EQ(cli({"-o", "out", "--keep-tree", "--format", "m4a", "Music"}).exitCode, 0);
    EXPECT_EQ(ReadBytes(path("out/B/Two/mix.m3u")), mirrored);
    // Just the one album again, in its place: its playlist still names the other album's result.
    const ProcessResult album = cli({"-o", "out", "--base", "Music", "--format", "m4a", "--overwrite", "Music/B/Two"});
    ASSERT_EQ(album.exitCode, 0) << album.standardError.constData();
    EXPECT_TRUE(album.standardOutput.contains("1 converted")) << album.standardOutput.constData();
    EXPECT_EQ(ReadBytes(path("out/B/Two/mix.m3u")), mirrored);
    for (const QString &entry : EntriesOf(path("out/B/Two/mix.m3u"))) {
        if (!entry.contains('\\') && !entry.contains(QStringLiteral(".hidden"))) {
            EXPECT_GT(FfmpegDecodedFrames(entry), 44100) << entry.toStdString();
        }
    }
}

TEST_F(LibraryMirror, PlaylistsThatWouldShareANameAreAClashBeforeAnythingIsConverted)
{
    mp3(QStringLiteral("Music/A/01.mp3"), 0.5);
    mp3(QStringLiteral("Music/B/02.mp3"), 0.5);
    ASSERT_TRUE(WriteBytes(path("Music/A/album.m3u"), "01.mp3\n"));
    ASSERT_TRUE(WriteBytes(path("Music/B/album.m3u"), "02.mp3\n"));
    // One name but for case: one name on a stick.
    ASSERT_TRUE(WriteBytes(path("Music/A/ALBUM.m3u"), "01.mp3\n"));
    struct Case
    {
        QStringList arguments;
        const char *why;
    };
    const Case cases[] = {
        {{"-o", "out", "Music"}, "would both be converted to"},
        {{"-o", "Music/A", "Music/A"}, "would replace the source itself"},
        {{"-o", "out", "--keep-tree", "--portable-names", "Music"}, "would both be converted to"},
    };
    for (const Case &c : cases) {
        const ProcessResult run = cli(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.standardError.contains(c.why)) << run.standardError.constData();
        EXPECT_TRUE(run.standardError.contains("--no-playlists")) << run.standardError.constData();
    }
    EXPECT_FALSE(QFileInfo::exists(path("out")));
    EXPECT_EQ(ReadBytes(path("Music/A/album.m3u")), "01.mp3\n");
    EXPECT_FALSE(QFile::exists(path("Music/A/01.aac")));
}

// The integrated loudness FFmpeg's ebur128 filter measures on the decoded file, to 0.01 LU.
double FfmpegIntegratedLoudness(const QString &file)
{
    const ProcessResult run
        = RunProcess(QStringLiteral("ffmpeg"),
                     {"-nostdin", "-v", "error", "-i", file, "-af",
                      "ebur128=metadata=1,ametadata=mode=print:key=lavfi.r128.I:file=-", "-f", "null", "-"});
    const QList<QByteArray> lines = run.standardOutput.split('\n');
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        if (line->startsWith("lavfi.r128.I="))
            return line->mid(13).toDouble();
    }
    ADD_FAILURE() << "no loudness measured in " << file.toStdString() << run.standardError.constData();
    return NAN;
}

// A ReplayGain value of the file's tags as ffprobe reads them ("-3.21 dB" -> -3.21).
std::optional<double> TagValue(const QString &file, const QString &key)
{
    const ProcessResult run
        = RunProcess(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "format_tags", file});
    const QRegularExpression pattern("TAG:" + key + "=([-+0-9.]+)", QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(run.standardOutput));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toDouble();
}

TEST_F(LibraryMirror, ReplayGainMatchesFfmpegsMeasureOfTheResult)
{
    // A stale value carried by the source must give way to the measured one.
    mp3(QStringLiteral("Music/Al/01 Quiet.mp3"), 0.1, {"-metadata", "REPLAYGAIN_TRACK_GAIN=+9.99 dB"});
    mp3(QStringLiteral("Music/Al/02 Loud.mp3"), 0.8);
    mp3(QStringLiteral("Music/Other/01 Alone.mp3"), 0.3);

    struct Case
    {
        QStringList options;
        const char *extension;
    };
    const Case cases[] = {
        {{"--format", "m4a"}, ".m4a"},
        {{"--format", "aac", "--id3"}, ".aac"},
    };
    for (const Case &c : cases) {
        QDir(path("out")).removeRecursively();
        const ProcessResult run = cli(QStringList{"-o", "out", "--keep-tree", "--replaygain", "Music"} + c.options);
        ASSERT_EQ(run.exitCode, 0) << run.standardError.constData();
        std::vector<double> trackGains, trackPeaks, albumGains, albumPeaks;
        for (const QString name : {"Al/01 Quiet", "Al/02 Loud"}) {
            const QString result = path("out/" + name + c.extension);
            const auto tag = [&](const char *key) { return TagValue(result, key).value_or(NAN); };
            trackGains.push_back(tag("replaygain_track_gain"));
            trackPeaks.push_back(tag("replaygain_track_peak"));
            albumGains.push_back(tag("replaygain_album_gain"));
            albumPeaks.push_back(tag("replaygain_album_peak"));
            EXPECT_NEAR(trackGains.back(), -18.0 - FfmpegIntegratedLoudness(result), 0.1) << result.toStdString();
            EXPECT_FALSE(ReadBytes(result).contains("9.99")) << result.toStdString();
        }
        EXPECT_GT(trackPeaks[0], 0.005);
        EXPECT_LT(trackPeaks[1], 1.0);
        EXPECT_GT(trackGains[0] - trackGains[1], 15.0); // -18 dB apart in volume
        // One album: the same values in both and the loud track's peak. The quiet track lies below
        // the relative gate of the album's blocks taken together, so the album is as loud as the
        // loud track: a mean of the two tracks' gains would be 9 dB off.
        EXPECT_EQ(albumGains[0], albumGains[1]);
        EXPECT_EQ(albumPeaks, std::vector<double>(2, trackPeaks[1]));
        EXPECT_NEAR(albumGains[0], trackGains[1], 0.2);
        // Another folder is another album.
        const QString alone = path(QString("out/Other/01 Alone") + c.extension);
        EXPECT_EQ(TagValue(alone, "replaygain_album_gain"), TagValue(alone, "replaygain_track_gain"));
        // Tagging after the run leaves a result a rerun judges whole.
        const ProcessResult again = cli(QStringList{"-o", "out", "--keep-tree", "--replaygain", "Music"} + c.options);
        EXPECT_TRUE(again.standardOutput.contains("0 converted, 3 skipped")) << again.standardOutput.constData();
    }
}

TEST_F(LibraryMirror, ReplayGainReachesResultsMadeWithoutItOnce)
{
    // A mirror made without loudness (or by a run stopped before it tagged its results), with a
    // silent track and a source whose own values the results carried over.
    mp3(QStringLiteral("Music/Al/01 Tone.mp3"), 0.5,
        {"-metadata", "REPLAYGAIN_TRACK_GAIN=+1.00 dB", "-metadata", "REPLAYGAIN_TRACK_PEAK=0.900000"});
    mp3(QStringLiteral("Music/Al/02 Silence.mp3"), 0.0);
    const QStringList mirror{"--format", "m4a", "-o", "out", "Music/Al"};
    ASSERT_EQ(cli(mirror).exitCode, 0);
    const QString tone = path("out/01 Tone.m4a");
    const QString silence = path("out/02 Silence.m4a");
    EXPECT_EQ(TagValue(tone, "replaygain_track_peak"), 0.9);

    const ProcessResult list = cli(QStringList{"--list", "--replaygain"} + mirror);
    EXPECT_EQ(list.standardOutput.count("update\t"), 2) << list.standardOutput.constData();
    const ProcessResult measured = cli(QStringList{"--replaygain"} + mirror);
    ASSERT_EQ(measured.exitCode, 0) << measured.standardError.constData();
    EXPECT_TRUE(measured.standardOutput.contains("2 converted, 0 skipped")) << measured.standardOutput.constData();
    EXPECT_NE(TagValue(tone, "replaygain_track_gain").value_or(1.0), 1.0);
    EXPECT_NE(TagValue(tone, "replaygain_track_peak").value_or(0.9), 0.9);
    EXPECT_EQ(TagValue(silence, "replaygain_track_peak"), 0.0);
    EXPECT_FALSE(TagValue(silence, "replaygain_track_gain"));
    EXPECT_EQ(TagValue(silence, "replaygain_album_gain"), TagValue(tone, "replaygain_track_gain"));

    // Measured once: the silent track is not taken for one made without loudness.
    const ProcessResult again = cli(QStringList{"--replaygain"} + mirror);
    EXPECT_TRUE(again.standardOutput.contains("0 converted, 2 skipped")) << again.standardOutput.constData();

    // Retagged in place, the results still know they were made with no folder art: a picture
    // added with an old date (as cp -p leaves it) reaches them under --update.
    const QString cover = path("Music/Al/cover.jpg");
    ASSERT_EQ(
        RunProcess("ffmpeg",
                   {"-nostdin", "-v", "error", "-f", "lavfi", "-i", "color=blue:s=32x32", "-frames:v", "1", cover})
            .exitCode,
        0);
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(cover).constData(), old, 0), 0);
    const ProcessResult update = cli(QStringList{"--list", "-u"} + mirror);
    EXPECT_EQ(update.standardOutput.count("update\t"), 2) << update.standardOutput.constData();
}

TEST_F(LibraryMirror, ReplayGainNeedsAFormatThatCarriesTags)
{
    mp3(QStringLiteral("a.mp3"), 0.5);
    for (const QStringList &options : {QStringList{}, QStringList{"--format", "m4a", "--no-tags"}}) {
        const ProcessResult run = cli(QStringList{"--replaygain", "a.mp3"} + options);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.standardError.contains("--replaygain")) << run.standardError.constData();
    }
}

} // namespace
