// SPDX-License-Identifier: GPL-3.0-or-later
// What the command line converts and how: MP3, WAV and FLAC sources from a folder, each result
// checked against its source and the sources left as they were; bit rates past the encoder's most,
// names in any script, a change of sample rate, a source cut short, files that are no audio among
// good ones, and the same rate, channels and packets as the window's tools.
#include "cli_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

TEST_F(TallowmereCli, ConvertsMp3WavAndFlacFromAFolderEachResultChecked)
{
    const QStringList sources{
        mp3("music/stereo.mp3"),
        mp3("music/Mono LOUD.MP3", {22050, 1, 3.0}, {"-m", "m"}),
        ffmpegFile("music/pcm.wav", {48000, 2, 2.0}, {"-c:a", "pcm_s24le"}),
        ffmpegFile("music/lossless.flac", {44100, 2, 2.5}, {"-c:a", "flac"}),
    };
    // The contents are read before the run so that the last check can show every source is left
    // byte for byte as it was.
    const auto before = contentsOf(sources);
    const ProcessResult run = cli({"--ext", "mp3", "--ext", ".WAV", "--ext", "flac", "-o", "out", "music"});
    EXPECT_EQ(run.exitCode, 0) << run.standardError.constData() << run.standardOutput.constData();
    // The count must name all four sources: the `--ext` values "mp3", ".WAV" and "flac" have to
    // match "Mono LOUD.MP3", "pcm.wav" and "lossless.flac" despite the leading dot and the
    // differing case.
    EXPECT_TRUE(run.standardOutput.contains("4 converted, 0 skipped, 0 failed")) << run.standardOutput.constData();
    for (const QString &source : sources) {
        SCOPED_TRACE(source.toStdString());
        // completeBaseName drops only the last suffix, so "music/Mono LOUD.MP3" gives "out/Mono
        // LOUD.aac".
        const QString result = path("out/" + QFileInfo(source).completeBaseName() + ".aac");
        // An empty text means no problem was found; comparing as std::string makes a failure print
        // the problem.
        EXPECT_EQ(ResultProblem(result, source).toStdString(), "");
    }
    // Exactly four files under out: no temporary file or extra result is left behind.
    EXPECT_EQ(FilesBelow(path("out")).size(), 4);
    EXPECT_EQ(contentsOf(sources), before);
}

TEST_F(TallowmereCli, ABitRateAboveTheEncodersMostIsSaidAndEncodedAsFfmpegEncodesIt)
{
    const QString source = mp3("mono.mp3", {44100, 1, 2.0});
    // 1536 kbit/s is far above the limit the message states, yet the run must still end with code
    // 0.
    const ProcessResult run = cli({"-b", "1536", source});
    EXPECT_EQ(run.exitCode, 0) << run.standardOutput.constData();
    EXPECT_TRUE(run.standardError.contains("at most 264 kbit/s for 1 channel(s) at 44100 Hz"))
        << run.standardError.constData();
    // ffmpeg is asked for the same 1536k. The byte-for-byte comparison below requires the
    // program's result to equal ffmpeg's for that request.
    const ProcessResult ffmpeg
        = RunProcess(QStringLiteral("ffmpeg"),
                     {"-nostdin", "-v", "error", "-i", source, "-c:a", "aac", "-b:a", "1536k", path("ref.aac")});
    ASSERT_EQ(ffmpeg.exitCode, 0) << ffmpeg.standardError.constData();
    EXPECT_TRUE(ReadBytes(path("mono.aac")) == ReadBytes(path("ref.aac")));
}

TEST_F(TallowmereCli, NamesWithSpacesQuotesAndOtherScriptsConvertBesideTheirSource)
{
    // One name serves as both folder and file. It holds an apostrophe, double quotes, a hash, a
    // shell variable and three scripts, so any quoting or re-encoding of paths would miss the
    // file.
    const QString name = QStringLiteral("it's \"quoted\" #1 $HOME Ünïcødé 日本語 песня");
    const QString source = mp3(name + "/" + name + ".mp3");
    // There is no -o, so the result is expected beside its source.
    const ProcessResult run = cli({source});
    EXPECT_EQ(run.exitCode, 0) << run.standardOutput.constData() << run.standardError.constData();
    EXPECT_EQ(ResultProblem(path(name + "/" + name + ".aac"), source).toStdString(), "");
}

TEST_F(TallowmereCli, ASampleRateChangeConvertsWholeAndAShortResultIsNotDelivered)
{
    // Two MP3 files joined as `cat` joins them: 3 s at 44.1 kHz, then 4 s at 22.05 kHz.
    const QString first = mp3("first.mp3", {44100, 2, 3.0});
    const QString second = mp3("second.mp3", {22050, 2, 4.0});
    // Joining the bytes gives one MP3 stream whose sample rate halves after 3 s.
    ASSERT_TRUE(WriteBytes(path("joined.mp3"), ReadBytes(first) + ReadBytes(second)));
    // A FLAC file cut in half: its header declares twice the samples it holds.
    const QString flac = ffmpegFile("cut.flac", {44100, 2, 4.0}, {"-c:a", "flac"});
    // Half the bytes are kept. The qint64 size is cast to int for QByteArray::left.
    ASSERT_TRUE(WriteBytes(flac, ReadBytes(flac).left(static_cast<int>(QFileInfo(flac).size() / 2))));
    // A stale result stands where the cut file's result would go. Even with --overwrite it must
    // survive, because the partial conversion is not delivered.
    ASSERT_TRUE(WriteBytes(path("cut.aac"), "an earlier result"));

    const ProcessResult run = cli({"--overwrite", "joined.mp3", "cut.flac"});
    // The code is 1 because one of the two sources fails while the other converts.
    EXPECT_EQ(run.exitCode, 1);
    // The joined result is judged against the whole joined source, with 44100 passed for its first
    // part's rate.
    EXPECT_EQ(ResultProblem(path("joined.aac"), path("joined.mp3"), 44100).toStdString(), "");
    EXPECT_TRUE(run.standardOutput.contains("cut.flac: only part of the file could be converted"))
        << run.standardOutput.constData();
    EXPECT_EQ(ReadBytes(path("cut.aac")), "an earlier result");
}

TEST_F(TallowmereCli, BadFilesAmongGoodOnesAreNamedWithReasonsAndTheOthersConverted)
{
    const QString good1 = mp3("in/good one.mp3");
    const QString good2 = mp3("in/good two.mp3");
    ASSERT_TRUE(WriteBytes(path("in/text.mp3"), "This is a text file, not audio.\n"));
    ASSERT_TRUE(WriteBytes(path("in/empty.mp3"), {}));
    // This is a four-second MP3, cut to half its bytes on the next line.
    const QString cut = mp3("in/truncated.mp3", {44100, 2, 4.0});
    ASSERT_TRUE(WriteBytes(cut, ReadBytes(cut).left(static_cast<int>(QFileInfo(cut).size() / 2))));
    const QStringList sources = FilesBelow(path("in"));
    // The sources' names are relative to "in". Matching "^" prepends the folder to each name in a
    // copy, leaving `sources` itself unchanged.
    const auto before = contentsOf(QStringList(sources).replaceInStrings(QRegularExpression("^"), path("in/")));

    const ProcessResult run = cli({"in"});
    EXPECT_EQ(run.exitCode, 1);
    const QByteArray out = run.standardOutput;
    // The three failures are the text file, the empty file and the truncated one.
    EXPECT_TRUE(out.contains("2 converted, 0 skipped, 3 failed")) << out.constData();
    EXPECT_TRUE(out.contains("text.mp3: not an audio file")) << out.constData();
    EXPECT_TRUE(out.contains("empty.mp3: the file is empty")) << out.constData();
    EXPECT_TRUE(out.contains("truncated.mp3: the file is truncated")) << out.constData();
    EXPECT_EQ(ResultProblem(path("in/good one.aac"), good1).toStdString(), "");
    EXPECT_EQ(ResultProblem(path("in/good two.aac"), good2).toStdString(), "");
    QStringList expected = QStringList(sources) << "good one.aac"
                                                << "good two.aac";
    // The list is sorted to match FilesBelow's whole list, which may hold only the sources and the
    // two good results, nothing for the bad ones.
    expected.sort();
    EXPECT_EQ(FilesBelow(path("in")), expected);
    EXPECT_EQ(contentsOf(QStringList(sources).replaceInStrings(QRegularExpression("^"), path("in/"))), before);
}

TEST_F(TallowmereCli, AgreesWithTheWindowsToolsOnRateChannelsAndPackets)
{
    // The window's way: lame --decode, then aacenc on the WAV file.
    struct Case
    {
        const char *name;
        SineWav tone;
        QStringList lameOptions;
    };
    // 22050 × 3.3 s = 72765 samples, which is not a whole number of 1024-sample AAC frames. The
    // packet counts therefore also test how the last partial frame is handled.
    const Case cases[] = {
        {"stereo 44.1 kHz", {44100, 2, 5.0}, {}},
        {"mono 22.05 kHz", {22050, 1, 3.3}, {"-m", "m"}},
        {"stereo 48 kHz", {48000, 2, 2.2}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = mp3("song.mp3", c.tone, c.lameOptions);
        // The folder for the window's tools is made before lame decodes into it.
        QDir().mkpath(path("window"));
        ASSERT_TRUE(DecodeMp3(source, path("window/song.wav")));
        // Given only the WAV path, aacenc writes window/song.aac, which is the file probed below.
        ASSERT_EQ(RunProcess(Aacenc, {path("window/song.wav")}).exitCode, 0);
        // --overwrite is needed because song.aac from the previous case is still there.
        ASSERT_EQ(cli({"--overwrite", source}).exitCode, 0);
        const AudioProbe window = ProbeAudio(path("window/song.aac"));
        const AudioProbe command = ProbeAudio(path("song.aac"));
        EXPECT_EQ(command.sampleRate, window.sampleRate);
        EXPECT_EQ(command.channels, window.channels);
        EXPECT_EQ(command.packets, window.packets);
    }
}

} // namespace
