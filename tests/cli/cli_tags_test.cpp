// SPDX-License-Identifier: GPL-3.0-or-later
// Tags through the command line: an .m4a carries every ID3v1 and ID3v2 tag and the cover, --id3
// writes them into a raw AAC with the same packets, and an unreadable tag only warns.
#include "cli_fixture.h"

#include <gtest/gtest.h>

namespace {

// What ffprobe reads from a file: its format tags, each as "key=value", sorted.
QStringList FormatTags(const QString &file)
{
    // With "nw=1", ffprobe prints each format tag as a line "TAG:key=value". The prefix is cut
    // off, and sorting makes the list independent of ffprobe's order.
    const ProcessResult run = RunProcess(QStringLiteral("ffprobe"),
                                         {"-v", "error", "-show_entries", "format_tags", "-of", "default=nw=1", file});
    QStringList tags;
    for (const QString &line : QString::fromUtf8(run.standardOutput).split('\n', Qt::SkipEmptyParts))
        tags << line.mid(QStringLiteral("TAG:").size());
    tags.sort();
    return tags;
}

// The attached picture of a file, as its bytes; empty when it has none.
QByteArray CoverBytes(const QString &file, const QString &scratch)
{
    // "0:v?" maps the input's video streams and is not an error when there are none. Stream copy
    // keeps the picture's bytes unchanged, and image2 with -update 1 writes them to one file at
    // scratch.
    const ProcessResult run = RunProcess(QStringLiteral("ffmpeg"),
                                         {"-nostdin", "-v", "error", "-y", "-i", file, "-map", "0:v?", "-c", "copy",
                                          "-f", "image2", "-update", "1", scratch});
    // Any ffmpeg failure, or no file written, counts as no cover.
    return run.exitCode == 0 && QFile::exists(scratch) ? ReadBytes(scratch) : QByteArray();
}

TEST_F(TallowmereCli, M4aCarriesEveryTagAndTheCoverFromId3v1AndId3v2)
{
    const QString cover = path("cover.jpg");
    // ffmpeg's lavfi test source gives one 96x64 frame, which serves as the cover image.
    ASSERT_EQ(RunProcess(QStringLiteral("ffmpeg"),
                         {"-nostdin", "-v", "error", "-f", "lavfi", "-i", "testsrc=s=96x64", "-frames:v", "1", cover})
                  .exitCode,
              0);
    mp3("in/id3v2.mp3", {44100, 2, 1.5},
        {"--tt", "Title",    "--ta", "Artist",       "--tl", "Album", "--tn", "3/12",
         "--ty", "2001",     "--tg", "Rock",         "--ti", cover,   "--tv", "TPE2=Album Artist",
         "--tv", "TPOS=1/2", "--tv", "TCOM=Composer"});
    // The tags are written as UTF-16 with non-ASCII text, to check that such text comes through
    // unchanged.
    mp3("in/utf.mp3", {22050, 1, 1.2}, {"--id3v2-utf16", "--tt", "Пісня 日本の歌", "--ta", "Ærøskøbing Ωμέγα"});
    // This source has only an ID3v1 tag and no cover, which is why its result is expected to have
    // none.
    mp3("in/v1.mp3", {44100, 2, 1.0},
        {"--id3v1-only", "--tt", "Old Title", "--ta", "Old Artist", "--tl", "Old Album", "--ty", "1999", "--tn", "5",
         "--tg", "Jazz"});
    const ProcessResult run = cli({"--format", "m4a", "-o", "out", "in"});
    ASSERT_EQ(run.exitCode, 0) << run.standardError.constData() << run.standardOutput.constData();
    const struct
    {
        const char *name;
        QStringList tags;
    } cases[] = {
        {"id3v2",
         {"album=Album", "album_artist=Album Artist", "artist=Artist", "composer=Composer", "date=2001", "disc=1/2",
          "genre=Rock", "title=Title", "track=3/12"}},
        {"utf", {"artist=Ærøskøbing Ωμέγα", "title=Пісня 日本の歌"}},
        {"v1", {"album=Old Album", "artist=Old Artist", "date=1999", "genre=Jazz", "title=Old Title", "track=5"}},
    };
    for (const auto &[name, expected] : cases) {
        SCOPED_TRACE(name);
        const QString result = path(QStringLiteral("out/%1.m4a").arg(name));
        const QStringList tags = FormatTags(result);
        // The test checks for each expected tag instead of comparing whole lists, so extra tags
        // that ffprobe reports do not fail it.
        for (const QString &tag : expected)
            EXPECT_TRUE(tags.contains(tag)) << tag.toStdString() << " not in " << tags.join(", ").toStdString();
    }
    // The cover must come through byte for byte, so the picture is carried over without being
    // encoded again.
    EXPECT_EQ(CoverBytes(path("out/id3v2.m4a"), path("id3v2.jpg")), ReadBytes(cover));
    EXPECT_TRUE(CoverBytes(path("out/v1.m4a"), path("v1.jpg")).isEmpty());

    // --no-tags leaves out both the text tags and the cover.
    ASSERT_EQ(cli({"--format=m4a", "--no-tags", "-o", "bare", "in/id3v2.mp3"}).exitCode, 0);
    EXPECT_FALSE(FormatTags(path("bare/id3v2.m4a")).join(' ').contains("Title"));
    EXPECT_TRUE(CoverBytes(path("bare/id3v2.m4a"), path("bare.jpg")).isEmpty());
}

TEST_F(TallowmereCli, Id3WritesTheTagsIntoTheAacWithTheSamePackets)
{
    mp3("tagged.mp3", {44100, 2, 1.5}, {"--tt", "Title", "--ta", "Artist", "--tl", "Album", "--tn", "3/12"});
    ASSERT_EQ(cli({"-o", "plain", "tagged.mp3"}).exitCode, 0);
    ASSERT_EQ(cli({"--id3", "-o", "id3", "tagged.mp3"}).exitCode, 0);
    // Only the run with --id3 begins its raw AAC with an ID3v2 header.
    EXPECT_FALSE(ReadBytes(path("plain/tagged.aac")).startsWith("ID3"));
    EXPECT_TRUE(ReadBytes(path("id3/tagged.aac")).startsWith(QByteArray("ID3\x04", 4)));
    const QStringList tags = FormatTags(path("id3/tagged.aac"));
    for (const char *tag : {"title=Title", "artist=Artist", "album=Album", "track=3/12"})
        EXPECT_TRUE(tags.contains(tag)) << tag;
    const AudioProbe plain = ProbeAudio(path("plain/tagged.aac"));
    const AudioProbe withTags = ProbeAudio(path("id3/tagged.aac"));
    ASSERT_TRUE(withTags.ok) << withTags.error.toStdString();
    // The tags are only put in front: the audio packets match those of the run without tags.
    EXPECT_EQ(withTags.packets, plain.packets);
    // --id3 together with --format m4a is refused with exit 2.
    EXPECT_EQ(cli({"--id3", "--format", "m4a", "tagged.mp3"}).exitCode, 2);
}

TEST_F(TallowmereCli, AnUnreadableTagWarnsAndTheAudioStillConverts)
{
    const QString source = mp3("damaged.mp3", {44100, 2, 1.5});
    // An ID3v2.3 header over 40 bytes that hold no valid frame.
    QByteArray tag("ID3\x03\x00\x00\x00\x00\x00\x28", 10);
    // These bytes fill the 40 bytes the header declares, so the tag ends exactly where the mp3's
    // own bytes begin.
    tag += QByteArray(40, '\x01');
    ASSERT_TRUE(WriteBytes(source, tag + ReadBytes(source)));
    const ProcessResult run = cli({"--format", "m4a", "damaged.mp3"});
    // The bad tag only produces a warning on stderr. The run still succeeds, and its result is
    // checked as a sound conversion of the damaged source.
    EXPECT_EQ(run.exitCode, 0) << run.standardError.constData();
    EXPECT_TRUE(run.standardError.contains("warning:") && run.standardError.contains("ID3v2 tag"))
        << run.standardError.constData();
    EXPECT_EQ(ResultProblem(path("damaged.m4a"), source).toStdString(), "");
}

} // namespace
