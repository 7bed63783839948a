// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/conversion_checks.h"
#include "support/media_helpers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <map>

namespace {

// CLI_PATH and AACENC_PATH come from the build as preprocessor definitions: Cli is the program
// under test, and Aacenc is the reference encoder that the rate, channel and packet comparison
// runs against.
const QString Cli = QStringLiteral(CLI_PATH);
const QString Aacenc = QStringLiteral(AACENC_PATH);

// Each test gets its own temporary folder that holds every source and result. The CLI runs with
// that folder as its working directory, so relative arguments such as "music" or "out" resolve
// inside it.
class TallowmereCli : public ::testing::Test
{
protected:
    QTemporaryDir folder_;

    // An invalid temporary folder would leave every path meaningless, so the test stops before
    // anything is written.
    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

    QString path(const QString &name) const { return folder_.filePath(name); }

    // An MP3 file of a tone at `name` (folders made), made by lame.
    QString mp3(const QString &name, const SineWav &tone = {44100, 2, 2.0}, const QStringList &options = {}) const
    {
        const QString file = path(name);
        EXPECT_TRUE(MakeMp3(file, tone, options));
        return file;
    }

    // Writes the tone as a WAV, has ffmpeg encode it with the given arguments into `name`, then
    // removes the WAV so no listing or conversion picks it up. Every call uses the scratch name
    // tone.wav; "-y" lets ffmpeg overwrite whatever is there.
    QString ffmpegFile(const QString &name, const SineWav &tone, const QStringList &arguments) const
    {
        const QString wav = path(QStringLiteral("tone.wav"));
        EXPECT_TRUE(WriteBytes(wav, SineWavBytes(tone)));
        const ProcessResult run
            = RunProcess(QStringLiteral("ffmpeg"),
                         QStringList{"-nostdin", "-v", "error", "-y", "-i", wav} + arguments + QStringList{path(name)});
        EXPECT_EQ(run.exitCode, 0) << run.standardError.constData();
        QFile::remove(wav);
        return path(name);
    }

    // The CLI runs in the fixture folder, so relative sources and "-o" folders land there and
    // nowhere else.
    ProcessResult cli(const QStringList &arguments) const { return RunProcess(Cli, arguments, 120000, folder_.path()); }

    // A snapshot of file bytes keyed by path. Comparing two snapshots with == shows that no source
    // changed, and the std::map makes the comparison independent of list order.
    static std::map<QString, QByteArray> contentsOf(const QStringList &files)
    {
        std::map<QString, QByteArray> contents;
        for (const QString &file : files)
            contents[file] = ReadBytes(file);
        return contents;
    }
};

TEST_F(TallowmereCli, ConvertsMp3WavAndFlacFromAFolderEachResultChecked)
{
    // Three formats: a stereo MP3, a mono 22.05 kHz MP3 whose name has a space and an upper-case
    // extension, 24-bit PCM WAV and FLAC.
    const QStringList sources{
        mp3("music/stereo.mp3"),
        mp3("music/Mono LOUD.MP3", {22050, 1, 3.0}, {"-m", "m"}),
        ffmpegFile("music/pcm.wav", {48000, 2, 2.0}, {"-c:a", "pcm_s24le"}),
        ffmpegFile("music/lossless.flac", {44100, 2, 2.5}, {"-c:a", "flac"}),
    };
    const auto before = contentsOf(sources);
    // Extensions are given with and without the dot and in either case, and all four sources must
    // still match. With "-o out" the results are collected flat, by base name.
    const ProcessResult run = cli({"--ext", "mp3", "--ext", ".WAV", "--ext", "flac", "-o", "out", "music"});
    EXPECT_EQ(run.exitCode, 0) << run.standardError.constData() << run.standardOutput.constData();
    EXPECT_TRUE(run.standardOutput.contains("4 converted, 0 skipped, 0 failed")) << run.standardOutput.constData();
    for (const QString &source : sources) {
        SCOPED_TRACE(source.toStdString());
        // The result name is completeBaseName plus ".aac", e.g. "Mono LOUD.MP3" gives "out/Mono
        // LOUD.aac". An empty string from ResultProblem counts as a good result.
        const QString result = path("out/" + QFileInfo(source).completeBaseName() + ".aac");
        EXPECT_EQ(ResultProblem(result, source).toStdString(), "");
    }
    // Exactly four files under out means no temporary or extra file was left behind.
    EXPECT_EQ(FilesBelow(path("out")).size(), 4);
    EXPECT_EQ(contentsOf(sources), before);
}

TEST_F(TallowmereCli, ResultsAreByteIdenticalWhateverTheJobCount)
{
    // Five MP3s whose durations are 1.0, 1.7, 2.4, 3.1 and 3.8 s and whose last SineWav value
    // differs, so no two results are alike.
    for (int i = 0; i < 5; ++i)
        mp3(QStringLiteral("in/track %1.mp3").arg(i),
            {44100, 2, 1.0 + i * 0.7, WavEncoding::Pcm16, false, 300.0 + 50 * i});
    ASSERT_EQ(cli({"-j", "1", "-o", "one", "in"}).exitCode, 0);
    // The second run uses the attached forms "-j2" and "--output=two", so those spellings are
    // parsed too.
    ASSERT_EQ(cli({"-j2", "--output=two", "in"}).exitCode, 0);
    const QStringList files = FilesBelow(path("one"));
    ASSERT_EQ(files.size(), 5);
    EXPECT_EQ(FilesBelow(path("two")), files);
    for (const QString &file : files)
        EXPECT_TRUE(ReadBytes(path("one/" + file)) == ReadBytes(path("two/" + file))) << file.toStdString();
}

TEST_F(TallowmereCli, AClashIsReportedBeforeAnythingIsConverted)
{
    const QString first = mp3("a/song.mp3");
    const QString second = mp3("b/song.mp3");
    // Both song.mp3 files map to out/song.aac. The run must refuse with exit code 2, name both
    // sources, and not even create the output folder.
    const ProcessResult run = cli({"-o", "out", "a", "b"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.standardError.contains(first.toUtf8()) && run.standardError.contains(second.toUtf8()))
        << run.standardError.constData();
    EXPECT_FALSE(QFileInfo::exists(path("out")));

    // A result that would be another source: x.mp3 and x.aac both taken from one folder.
    QFile::copy(second, path("a/song.aac"));
    // Without "-o" each result goes beside its source, so a/song.mp3 would write a/song.aac, which
    // is itself a source.
    const ProcessResult own = cli({"--ext", "mp3", "--ext", "aac", "a"});
    EXPECT_EQ(own.exitCode, 2);
    EXPECT_TRUE(own.standardError.contains("song.aac")) << own.standardError.constData();
    // The source that would have been overwritten still holds the bytes it was copied from.
    EXPECT_EQ(ReadBytes(path("a/song.aac")), ReadBytes(second));
}

TEST_F(TallowmereCli, WholeResultsAreSkippedAndAnythingElseUnderTheirNameIsConvertedAgain)
{
    const QString source = mp3("song.mp3");
    const QString result = path("song.aac");
    // The first run writes song.aac beside the source; later runs are measured against these
    // bytes.
    ASSERT_EQ(cli({source}).exitCode, 0);
    const QByteArray whole = ReadBytes(result);
    const ProcessResult skipped = cli({source});
    EXPECT_EQ(skipped.exitCode, 0);
    // A whole result is a plain skip: the summary names no file for it.
    EXPECT_TRUE(skipped.standardOutput.endsWith("0 converted, 1 skipped, 0 failed\n"))
        << skipped.standardOutput.constData();
    EXPECT_EQ(ReadBytes(result), whole);

    // No result of ours: each is converted again, and the whole result takes its place.
    const struct
    {
        const char *name;
        std::function<void()> make;
    } cases[] = {
        {"empty file", [&] { WriteBytes(result, {}); }},
        {"text", [&] { WriteBytes(result, "an earlier result"); }},
        {"AAC cut short", [&] { WriteBytes(result, whole.left(whole.size() / 3)); }},
        {"another, longer source's result", [&] { WriteBytes(result, whole + whole + whole); }},
        {"link to nothing", [&] { QFile::link(path("nowhere.aac"), result); }},
    };
    // Each case leaves something at the result's name that is not a whole result: nothing, text,
    // the first third of the AAC, three copies joined (longer than the source gives), or a
    // dangling link. Each must be converted again.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // QFile::link does not replace an existing entry, so the old result is removed before each
        // case is made.
        QFile::remove(result);
        c.make();
        const ProcessResult redone = cli({source});
        EXPECT_EQ(redone.exitCode, 0) << redone.standardOutput.constData();
        EXPECT_TRUE(redone.standardOutput.contains("1 converted")) << redone.standardOutput.constData();
        EXPECT_EQ(ReadBytes(result), whole);
        // The link must be replaced by a regular file, not written through.
        EXPECT_FALSE(QFileInfo(result).isSymLink());
    }

    // A folder in the way fails the file; nothing in it is touched.
    QFile::remove(result);
    // A folder with content sits at the result's name.
    ASSERT_TRUE(QDir().mkpath(result + "/inside"));
    const ProcessResult blocked = cli({source});
    // Exit code 1 marks a file that failed, unlike the refusals that give 2.
    EXPECT_EQ(blocked.exitCode, 1);
    EXPECT_TRUE(blocked.standardOutput.contains("a folder is in the way")) << blocked.standardOutput.constData();
    EXPECT_TRUE(QFileInfo(result + "/inside").isDir());
    // The folder goes before WriteBytes puts a file at the same name.
    QDir(result).removeRecursively();

    ASSERT_TRUE(WriteBytes(result, "an earlier result"));
    // With --overwrite the existing file is replaced, and the new result must check out against
    // its source.
    const ProcessResult replaced = cli({"--overwrite", source});
    EXPECT_EQ(replaced.exitCode, 0);
    EXPECT_EQ(ResultProblem(result, source).toStdString(), "");
}

TEST_F(TallowmereCli, ABitRateAboveTheEncodersMostIsSaidAndEncodedAsFfmpegEncodesIt)
{
    const QString source = mp3("mono.mp3", {44100, 1, 2.0});
    // 1536 kbit/s for a mono 44.1 kHz source is above the encoder's ceiling of 264 for this
    // layout. The run must warn and still succeed.
    const ProcessResult run = cli({"-b", "1536", source});
    EXPECT_EQ(run.exitCode, 0) << run.standardOutput.constData();
    EXPECT_TRUE(run.standardError.contains("at most 264 kbit/s for 1 channel(s) at 44100 Hz"))
        << run.standardError.constData();
    // ffmpeg's own aac encoder gets the same requested rate. Byte equality shows the CLI passes
    // the request to it as given.
    const ProcessResult ffmpeg
        = RunProcess(QStringLiteral("ffmpeg"),
                     {"-nostdin", "-v", "error", "-i", source, "-c:a", "aac", "-b:a", "1536k", path("ref.aac")});
    ASSERT_EQ(ffmpeg.exitCode, 0) << ffmpeg.standardError.constData();
    EXPECT_TRUE(ReadBytes(path("mono.aac")) == ReadBytes(path("ref.aac")));
}

TEST_F(TallowmereCli, AListThatCannotBeWrittenWhollyFails)
{
    mp3("song.mp3");
    // sh sends the CLI's output to /dev/full, where every write fails. Cli is passed as $0 after
    // the script, so its path needs no quoting inside the script text.
    const ProcessResult full
        = RunProcess(QStringLiteral("sh"), {"-c", "\"$0\" --list song.mp3 >/dev/full", Cli}, 60000, folder_.path());
    // Losing part of the list must count as failure, with exit code 1 and a message on stderr.
    EXPECT_EQ(full.exitCode, 1) << full.standardError.constData();
    EXPECT_TRUE(full.standardError.contains("could not be written")) << full.standardError.constData();
}

TEST_F(TallowmereCli, BadFilesAmongGoodOnesAreNamedWithReasonsAndTheOthersConverted)
{
    const QString good1 = mp3("in/good one.mp3");
    const QString good2 = mp3("in/good two.mp3");
    ASSERT_TRUE(WriteBytes(path("in/text.mp3"), "This is a text file, not audio.\n"));
    ASSERT_TRUE(WriteBytes(path("in/empty.mp3"), {}));
    // A 4 s MP3 is cut to the first half of its bytes.
    const QString cut = mp3("in/truncated.mp3", {44100, 2, 4.0});
    ASSERT_TRUE(WriteBytes(cut, ReadBytes(cut).left(static_cast<int>(QFileInfo(cut).size() / 2))));
    const QStringList sources = FilesBelow(path("in"));
    // FilesBelow gives names relative to the folder, and replacing "^" prefixes each with the
    // absolute in/ path that contentsOf reads.
    const auto before = contentsOf(QStringList(sources).replaceInStrings(QRegularExpression("^"), path("in/")));

    const ProcessResult run = cli({"in"});
    EXPECT_EQ(run.exitCode, 1);
    const QByteArray out = run.standardOutput;
    // Two good files convert. Text, empty and truncated each fail with their own reason.
    EXPECT_TRUE(out.contains("2 converted, 0 skipped, 3 failed")) << out.constData();
    EXPECT_TRUE(out.contains("text.mp3: not an audio file")) << out.constData();
    EXPECT_TRUE(out.contains("empty.mp3: the file is empty")) << out.constData();
    EXPECT_TRUE(out.contains("truncated.mp3: the file is truncated")) << out.constData();
    EXPECT_EQ(ResultProblem(path("in/good one.aac"), good1).toStdString(), "");
    EXPECT_EQ(ResultProblem(path("in/good two.aac"), good2).toStdString(), "");
    // Expected listing: the sources plus the two results only, sorted to match FilesBelow's order.
    // A failed source leaves no result.
    QStringList expected = QStringList(sources) << "good one.aac"
                                                << "good two.aac";
    expected.sort();
    EXPECT_EQ(FilesBelow(path("in")), expected);
    EXPECT_EQ(contentsOf(QStringList(sources).replaceInStrings(QRegularExpression("^"), path("in/"))), before);
}

TEST_F(TallowmereCli, AnInterruptLeavesOnlyCompleteResultsAndNoTemporaryFile)
{
    struct Case
    {
        const char *name;
        QStringList signals;
    };
    // Single Ctrl-C, SIGTERM and two Ctrl-Cs in a row must all end the run with 130.
    const Case cases[] = {
        {"one Ctrl-C", {"-INT"}},
        {"SIGTERM", {"-TERM"}},
        {"two Ctrl-C: ends at once", {"-INT", "-INT"}},
    };
    // Six 40 s MP3s at 64 kbit/s, so with two jobs some conversions are still running when the
    // signal arrives.
    for (int i = 0; i < 6; ++i)
        mp3(QStringLiteral("in/long %1.mp3").arg(i), {44100, 2, 40.0, WavEncoding::Pcm16, false, 200.0 + 60 * i},
            {"-b", "64"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no out folder, so its listing holds only what this run left.
        QDir(path("out")).removeRecursively();
        QProcess process;
        process.setWorkingDirectory(folder_.path());
        process.start(Cli, {"-j", "2", "-o", "out", "in"});
        ASSERT_TRUE(process.waitForStarted());
        // Signal once the conversions are under way: their temporary files exist.
        QElapsedTimer waited;
        waited.start();
        // Polls every 20 ms, for up to 20 s, until the first file shows up under out.
        while (FilesBelow(path("out")).isEmpty() && waited.elapsed() < 20000)
            QThread::msleep(20);
        ASSERT_FALSE(FilesBelow(path("out")).isEmpty());
        QElapsedTimer stopping;
        stopping.start();
        // Each signal goes through a separate kill process. The third case sends INT twice without
        // waiting.
        for (const QString &signal : c.signals)
            RunProcess(QStringLiteral("kill"), {signal, QString::number(process.processId())});
        ASSERT_TRUE(process.waitForFinished(10000));
        // The run must end within 1.5 s of the signals, not finish its conversions first.
        EXPECT_LT(stopping.elapsed(), 1500);
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 130);
        // The "interrupted" line is checked only when one signal was sent; the double Ctrl-C case
        // ends at once.
        if (c.signals.size() == 1) {
            EXPECT_TRUE(process.readAllStandardOutput().contains("interrupted"));
        }
        // Only complete results, each one its source's; no hidden temporary file.
        for (const QString &file : FilesBelow(path("out"))) {
            SCOPED_TRACE(file.toStdString());
            // A leading dot would be a hidden temporary file, so the first one stops the loop.
            ASSERT_FALSE(file.startsWith('.'));
            // Maps out/X.aac back to in/X.mp3, so each leftover must be the whole result of its
            // own source.
            EXPECT_EQ(ResultProblem(path("out/" + file), path("in/" + QFileInfo(file).completeBaseName() + ".mp3"))
                          .toStdString(),
                      "");
        }
    }
}

TEST_F(TallowmereCli, KeepTreeKeepsEachResultsPathBelowItsFolder)
{
    mp3("lib/top.mp3");
    mp3("lib/Artist/Album/one.mp3");
    mp3("lib/Artist/two.mp3");
    // The "~" name must be converted, while the dot-prefixed file and folder must be passed over.
    mp3("lib/Artist/~tilde.mp3");
    mp3("lib/Artist/.hidden.mp3");
    mp3("lib/.hidden/inside.mp3");
    mp3("single.mp3");
    // --keep-tree keeps each path relative to the folder argument, without "lib" itself. A file
    // argument's result goes to the top of out.
    const ProcessResult run = cli({"--keep-tree", "-o", "out", "lib", "single.mp3"});
    EXPECT_EQ(run.exitCode, 0) << run.standardError.constData();
    EXPECT_EQ(FilesBelow(path("out")),
              QStringList({"Artist/Album/one.aac", "Artist/two.aac", "Artist/~tilde.aac", "single.aac", "top.aac"}));
}

TEST_F(TallowmereCli, NamesWithSpacesQuotesAndOtherScriptsConvertBesideTheirSource)
{
    // Quotes, "#", "$HOME" and non-Latin scripts, used as both the folder and the file name. The
    // result must appear in that folder under the same name.
    const QString name = QStringLiteral("it's \"quoted\" #1 $HOME Ünïcødé 日本語 песня");
    const QString source = mp3(name + "/" + name + ".mp3");
    const ProcessResult run = cli({source});
    EXPECT_EQ(run.exitCode, 0) << run.standardOutput.constData() << run.standardError.constData();
    EXPECT_EQ(ResultProblem(path(name + "/" + name + ".aac"), source).toStdString(), "");
}

TEST_F(TallowmereCli, JsonAndQuietAndPerFileLines)
{
    mp3("in/good.mp3");
    ASSERT_TRUE(WriteBytes(path("in/bad.mp3"), "not audio"));

    // With --json each stdout line is one object. The objects are keyed by source file name, so
    // their order does not matter.
    const ProcessResult json = cli({"--json", "-j", "1", "in"});
    EXPECT_EQ(json.exitCode, 1);
    std::map<QString, QJsonObject> objects;
    for (const QByteArray &line : json.standardOutput.trimmed().split('\n')) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        objects[QFileInfo(object["source"].toString()).fileName()] = object;
    }
    // Two objects means one per file: the summary goes to stderr, not among the JSON lines.
    ASSERT_EQ(objects.size(), 2u) << json.standardOutput.constData();
    EXPECT_EQ(objects["good.mp3"]["status"].toString(), "converted");
    EXPECT_EQ(objects["good.mp3"]["destination"].toString(), path("in/good.aac"));
    // The default tone is 2.0 s long, so audio_seconds must report about that.
    EXPECT_NEAR(objects["good.mp3"]["audio_seconds"].toDouble(), 2.0, 0.1);
    EXPECT_GT(objects["good.mp3"]["wall_seconds"].toDouble(), 0.0);
    EXPECT_EQ(objects["bad.mp3"]["status"].toString(), "failed");
    EXPECT_FALSE(objects["bad.mp3"]["reason"].toString().isEmpty());
    EXPECT_TRUE(json.standardError.contains("1 converted, 0 skipped, 1 failed")) << json.standardError.constData();

    // --overwrite makes good.mp3 convert again. --quiet leaves stdout empty, and stderr holds one
    // line naming the failed file.
    const ProcessResult quiet = cli({"--quiet", "--overwrite", "in"});
    EXPECT_EQ(quiet.exitCode, 1);
    EXPECT_TRUE(quiet.standardOutput.isEmpty()) << quiet.standardOutput.constData();
    EXPECT_EQ(quiet.standardError.count('\n'), 1) << quiet.standardError.constData();
    EXPECT_TRUE(quiet.standardError.contains("bad.mp3")) << quiet.standardError.constData();

    // Not a terminal: a line for each file, then the summary.
    const ProcessResult lines = cli({"in"});
    // The quiet run left a whole good.aac, so this run skips it and prints a line naming the
    // source.
    EXPECT_TRUE(lines.standardOutput.contains("skipped: " + path("in/good.mp3").toUtf8()))
        << lines.standardOutput.constData();
    EXPECT_TRUE(lines.standardOutput.contains("failed: " + path("in/bad.mp3").toUtf8()))
        << lines.standardOutput.constData();
}

TEST_F(TallowmereCli, AnswersHelpAndVersionAndRefusesWrongArgumentsAndNoInput)
{
    QDir().mkdir(path("empty folder"));
    struct Case
    {
        QStringList arguments;
        int exitCode;
        const char *stdoutStart;
    };
    // A null stdoutStart marks a refusal: exit code 2 and exactly one line on stderr. Refused: no
    // arguments, an unknown option, zero jobs, a rate that is not a number, --keep-tree without
    // -o, -o without a value, and a folder that holds no source.
    const Case cases[] = {
        {{"--help"}, 0, "Usage: tallowmere-cli"},
        {{"--version"}, 0, "tallowmere-cli 1."},
        {{}, 2, nullptr},
        {{"--bogus", "x.mp3"}, 2, nullptr},
        {{"-j", "0", "x.mp3"}, 2, nullptr},
        {{"-b", "fast", "x.mp3"}, 2, nullptr},
        {{"--keep-tree", "x.mp3"}, 2, nullptr},
        {{"-o"}, 2, nullptr},
        {{"empty folder"}, 2, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ProcessResult run = cli(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        if (c.stdoutStart) {
            EXPECT_TRUE(run.standardOutput.startsWith(c.stdoutStart)) << run.standardOutput.constData();
        } else {
            EXPECT_EQ(run.standardError.count('\n'), 1) << run.standardError.constData();
        }
    }
}

TEST_F(TallowmereCli, ASampleRateChangeConvertsWholeAndAShortResultIsNotDelivered)
{
    // Two MP3 files joined as `cat` joins them: 3 s at 44.1 kHz, then 4 s at 22.05 kHz.
    const QString first = mp3("first.mp3", {44100, 2, 3.0});
    const QString second = mp3("second.mp3", {22050, 2, 4.0});
    // Concatenating the bytes gives one file whose sample rate changes part way through.
    ASSERT_TRUE(WriteBytes(path("joined.mp3"), ReadBytes(first) + ReadBytes(second)));
    // A FLAC file cut in half: its header declares twice the samples it holds.
    const QString flac = ffmpegFile("cut.flac", {44100, 2, 4.0}, {"-c:a", "flac"});
    // Half the bytes of a 4 s FLAC file.
    ASSERT_TRUE(WriteBytes(flac, ReadBytes(flac).left(static_cast<int>(QFileInfo(flac).size() / 2))));
    // An earlier result sits at cut.flac's destination.
    ASSERT_TRUE(WriteBytes(path("cut.aac"), "an earlier result"));

    // The joined file must convert whole. The cut FLAC must fail, even with --overwrite, giving
    // exit code 1.
    const ProcessResult run = cli({"--overwrite", "joined.mp3", "cut.flac"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(ResultProblem(path("joined.aac"), path("joined.mp3"), 44100).toStdString(), "");
    EXPECT_TRUE(run.standardOutput.contains("cut.flac: only part of the file could be converted"))
        << run.standardOutput.constData();
    // A result that holds only part of the file is not delivered, so the earlier file stays as it
    // was.
    EXPECT_EQ(ReadBytes(path("cut.aac")), "an earlier result");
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
    const Case cases[] = {
        {"stereo 44.1 kHz", {44100, 2, 5.0}, {}},
        {"mono 22.05 kHz", {22050, 1, 3.3}, {"-m", "m"}},
        {"stereo 48 kHz", {48000, 2, 2.2}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes song.mp3 again under the same name, so results from the previous case
        // still lie beside it.
        const QString source = mp3("song.mp3", c.tone, c.lameOptions);
        QDir().mkpath(path("window"));
        ASSERT_TRUE(DecodeMp3(source, path("window/song.wav")));
        // aacenc writes window/song.aac next to its WAV input.
        ASSERT_EQ(RunProcess(Aacenc, {path("window/song.wav")}).exitCode, 0);
        // --overwrite is needed because the previous case left song.aac beside the source.
        ASSERT_EQ(cli({"--overwrite", source}).exitCode, 0);
        const AudioProbe window = ProbeAudio(path("window/song.aac"));
        const AudioProbe command = ProbeAudio(path("song.aac"));
        // The two encoders differ, so bytes are not compared; only the rate, the channels and the
        // packet count must match.
        EXPECT_EQ(command.sampleRate, window.sampleRate);
        EXPECT_EQ(command.channels, window.channels);
        EXPECT_EQ(command.packets, window.packets);
    }
}

} // namespace

namespace {

// What ffprobe reads from a file: its format tags, each as "key=value", sorted.
QStringList FormatTags(const QString &file)
{
    // The default writer with nw=1 prints each tag as "TAG:key=value". mid drops the "TAG:"
    // prefix.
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
    // "0:v?" makes the picture stream optional. "-update 1" writes one image to exactly this name.
    // Any failure or missing file yields an empty array.
    const ProcessResult run = RunProcess(QStringLiteral("ffmpeg"),
                                         {"-nostdin", "-v", "error", "-y", "-i", file, "-map", "0:v?", "-c", "copy",
                                          "-f", "image2", "-update", "1", scratch});
    return run.exitCode == 0 && QFile::exists(scratch) ? ReadBytes(scratch) : QByteArray();
}

} // namespace

TEST_F(TallowmereCli, M4aCarriesEveryTagAndTheCoverFromId3v1AndId3v2)
{
    // A single frame of ffmpeg's test pattern becomes the cover picture.
    const QString cover = path("cover.jpg");
    ASSERT_EQ(RunProcess(QStringLiteral("ffmpeg"),
                         {"-nostdin", "-v", "error", "-f", "lavfi", "-i", "testsrc=s=96x64", "-frames:v", "1", cover})
                  .exitCode,
              0);
    // ID3v2 tags, with album artist, disc and composer given as raw frames through --tv, and the
    // cover attached with --ti.
    mp3("in/id3v2.mp3", {44100, 2, 1.5},
        {"--tt", "Title",    "--ta", "Artist",       "--tl", "Album", "--tn", "3/12",
         "--ty", "2001",     "--tg", "Rock",         "--ti", cover,   "--tv", "TPE2=Album Artist",
         "--tv", "TPOS=1/2", "--tv", "TCOM=Composer"});
    // Non-Latin title and artist, written as UTF-16 text.
    mp3("in/utf.mp3", {22050, 1, 1.2}, {"--id3v2-utf16", "--tt", "Пісня 日本の歌", "--ta", "Ærøskøbing Ωμέγα"});
    // ID3v1 only, which has no picture, so its m4a must have no cover.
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
    // Each expected tag must be present; extra tags in the result are allowed.
    for (const auto &[name, expected] : cases) {
        SCOPED_TRACE(name);
        const QString result = path(QStringLiteral("out/%1.m4a").arg(name));
        const QStringList tags = FormatTags(result);
        for (const QString &tag : expected)
            EXPECT_TRUE(tags.contains(tag)) << tag.toStdString() << " not in " << tags.join(", ").toStdString();
    }
    // The cover must come through byte for byte, not re-encoded.
    EXPECT_EQ(CoverBytes(path("out/id3v2.m4a"), path("id3v2.jpg")), ReadBytes(cover));
    EXPECT_TRUE(CoverBytes(path("out/v1.m4a"), path("v1.jpg")).isEmpty());

    ASSERT_EQ(cli({"--format=m4a", "--no-tags", "-o", "bare", "in/id3v2.mp3"}).exitCode, 0);
    // --no-tags drops both the text tags and the cover.
    EXPECT_FALSE(FormatTags(path("bare/id3v2.m4a")).join(' ').contains("Title"));
    EXPECT_TRUE(CoverBytes(path("bare/id3v2.m4a"), path("bare.jpg")).isEmpty());
}

TEST_F(TallowmereCli, Id3WritesTheTagsIntoTheAacWithTheSamePackets)
{
    mp3("tagged.mp3", {44100, 2, 1.5}, {"--tt", "Title", "--ta", "Artist", "--tl", "Album", "--tn", "3/12"});
    ASSERT_EQ(cli({"-o", "plain", "tagged.mp3"}).exitCode, 0);
    ASSERT_EQ(cli({"--id3", "-o", "id3", "tagged.mp3"}).exitCode, 0);
    // Without --id3 the AAC starts directly with audio, not with a tag.
    EXPECT_FALSE(ReadBytes(path("plain/tagged.aac")).startsWith("ID3"));
    EXPECT_TRUE(ReadBytes(path("id3/tagged.aac")).startsWith(QByteArray("ID3\x04", 4)));
    const QStringList tags = FormatTags(path("id3/tagged.aac"));
    for (const char *tag : {"title=Title", "artist=Artist", "album=Album", "track=3/12"})
        EXPECT_TRUE(tags.contains(tag)) << tag;
    const AudioProbe plain = ProbeAudio(path("plain/tagged.aac"));
    const AudioProbe withTags = ProbeAudio(path("id3/tagged.aac"));
    ASSERT_TRUE(withTags.ok) << withTags.error.toStdString();
    // An equal packet count shows the tag was added without changing the audio stream.
    EXPECT_EQ(withTags.packets, plain.packets);
    // --id3 together with the m4a format is refused.
    EXPECT_EQ(cli({"--id3", "--format", "m4a", "tagged.mp3"}).exitCode, 2);
}

namespace {

// The destinations a run's --json lines name as converted.
QStringList ConvertedDestinations(const QByteArray &jsonLines)
{
    QStringList destinations;
    for (const QByteArray &line : jsonLines.split('\n')) {
        // An empty or unparsable line gives an empty object whose status is empty, so the blank
        // text after the final newline is skipped.
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (object.value("status").toString() == "converted")
            destinations << object.value("destination").toString();
    }
    return destinations;
}

} // namespace

TEST_F(TallowmereCli, ShardsConvertEveryFileOnceAndLikeOneRun)
{
    // Twenty files spread over folders 0, 1 and 2. Mono and stereo alternate, and lengths run from
    // 0.3 to 1.25 s.
    for (int i = 0; i < 20; ++i)
        mp3(QStringLiteral("lib/%1/track %2.mp3").arg(i % 3).arg(i),
            {44100, 1 + i % 2, 0.3 + 0.05 * i, WavEncoding::Pcm16, false, 200.0 + 30 * i});
    // A reference run over all three folders that every sharded run must equal.
    ASSERT_EQ(cli({"--format", "m4a", "-o", "whole", "lib/0", "lib/1", "lib/2"}).exitCode, 0);
    const QStringList files = FilesBelow(path("whole"));
    ASSERT_EQ(files.size(), 20);

    // 1, 3 and 7 shards; 7 does not divide 20, so shards differ in size.
    for (const int count : {1, 3, 7}) {
        SCOPED_TRACE(count);
        const QString out = QStringLiteral("shards%1").arg(count);
        QStringList converted;
        QStringList listed;
        for (int index = 1; index <= count; ++index) {
            // A shard is "index/count", with index running from 1 to count.
            const QString shard = QStringLiteral("%1/%2").arg(index).arg(count);
            // The paths in another order: every shard still sees the same sorted list.
            const QStringList paths
                = index % 2 ? QStringList{"lib/2", "lib/0", "lib/1"} : QStringList{"lib/1", "lib/0", "lib/2"};
            const ProcessResult list
                = cli(QStringList{"--list", "--shard", shard, "--format", "m4a", "-o", out} + paths);
            ASSERT_EQ(list.exitCode, 0) << list.standardError.constData();
            for (const QByteArray &line : list.standardOutput.split('\n'))
                if (!line.isEmpty())
                    listed << QString::fromUtf8(line.split('\t').value(2));
            const ProcessResult run
                = cli(QStringList{"--json", "--shard", shard, "--format", "m4a", "-o", out} + paths);
            ASSERT_EQ(run.exitCode, 0) << run.standardError.constData();
            converted << ConvertedDestinations(run.standardOutput);
        }
        converted.sort();
        listed.sort();
        // Each shard converts exactly what its list named.
        EXPECT_EQ(converted, listed);
        EXPECT_EQ(converted.size(), 20);
        // Twenty conversions with no duplicates mean every file went to exactly one shard.
        EXPECT_EQ(converted.removeDuplicates(), 0);
        ASSERT_EQ(FilesBelow(path(out)), files);
        for (const QString &file : files)
            EXPECT_TRUE(ReadBytes(path(out + "/" + file)) == ReadBytes(path("whole/" + file))) << file.toStdString();
    }

    // The same spread by GNU parallel, three shards at a time.
    const ProcessResult parallel
        = RunProcess(QStringLiteral("parallel"),
                     {"--will-cite", "-j3", Cli, "--quiet", "--format", "m4a", "-o", "byparallel", "--shard", "{}/3",
                      "lib/0", "lib/1", "lib/2", ":::", "1", "2", "3"},
                     120000, folder_.path());
    ASSERT_EQ(parallel.exitCode, 0) << parallel.standardError.constData();
    ASSERT_EQ(FilesBelow(path("byparallel")), files);
    for (const QString &file : files)
        EXPECT_TRUE(ReadBytes(path("byparallel/" + file)) == ReadBytes(path("whole/" + file))) << file.toStdString();

    // An index above the count, an index of zero, and a missing count are each refused with 2.
    EXPECT_EQ(cli({"--shard", "4/3", "lib"}).exitCode, 2);
    EXPECT_EQ(cli({"--shard", "0/3", "lib"}).exitCode, 2);
    EXPECT_EQ(cli({"--shard", "3", "lib"}).exitCode, 2);
}

TEST_F(TallowmereCli, AnUnreadableTagWarnsAndTheAudioStillConverts)
{
    const QString source = mp3("damaged.mp3", {44100, 2, 1.5});
    // An ID3v2.3 header over 40 bytes that hold no valid frame.
    QByteArray tag("ID3\x03\x00\x00\x00\x00\x00\x28", 10);
    tag += QByteArray(40, '\x01');
    // The broken tag is put in front of a valid MP3, so only the tag is unreadable.
    ASSERT_TRUE(WriteBytes(source, tag + ReadBytes(source)));
    const ProcessResult run = cli({"--format", "m4a", "damaged.mp3"});
    EXPECT_EQ(run.exitCode, 0) << run.standardError.constData();
    // The tag trouble is a warning on stderr, not a failure: the exit code is 0 and the audio must
    // check out.
    EXPECT_TRUE(run.standardError.contains("warning:") && run.standardError.contains("ID3v2 tag"))
        << run.standardError.constData();
    EXPECT_EQ(ResultProblem(path("damaged.m4a"), source).toStdString(), "");
}
