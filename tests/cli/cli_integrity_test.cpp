// SPDX-License-Identifier: GPL-3.0-or-later
// tallowmere-cli at the edges of real files and systems: sources that are no regular file or
// change while they are read, results that another run or a case-insensitive file system puts under
// the same name, runs ended by a closed terminal, a closed pipe or a kill, and names the folder walk
// meets. Each result is judged by the audio it holds.
#include "cli_integrity_fixture.h"

namespace {

using namespace cli_integrity;

TEST_F(CliIntegrity, SourcesThatCannotBeReadWholeFailAtOnceAndTheOthersConvert)
{
    const QString good = mp3(QStringLiteral("good.mp3"), {44100, 2, 2.0});
    // sox's default for a synthesized WAV: 32-bit samples.
    mp3(QStringLiteral("free.mp3"), {44100, 1, 3.3, WavEncoding::Pcm32}, {"--freeformat", "-b", "400"});
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo.mp3")).constData(), 0644), 0);
    const struct
    {
        const char *name;
        QString script;
        const char *reason; // a part of it
    } cases[] = {
        // One job, so that a blocking source would stop the run.
        {"FIFO", "\"$CLI\" -j 1 -o out fifo.mp3 good.mp3", "not a regular file"},
        {"/dev/stdin from a pipe", "cat good.mp3 | \"$CLI\" -j 1 -o out /dev/stdin good.mp3", "not a regular file"},
        {"process substitution", "\"$CLI\" -j 1 -o out <(cat good.mp3) good.mp3", "not a regular file"},
        {"free-format MP3", "\"$CLI\" -j 1 -o out free.mp3 good.mp3", "free-format"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(path("out")).removeRecursively();
        const ProcessResult run = bash(c.script);
        ASSERT_TRUE(run.finished) << "the run did not end within a minute";
        EXPECT_EQ(run.exitCode, 1) << run.standardError.constData();
        const auto failed = SummarySection(run.standardOutput, FailedHeading);
        ASSERT_EQ(failed.size(), 1u) << run.standardOutput.constData();
        EXPECT_TRUE(failed.begin()->second.contains(QLatin1String(c.reason))) << run.standardOutput.constData();
        EXPECT_EQ(EntriesOf(path("out")), QStringList{"good.aac"});
        EXPECT_EQ(ResultProblem(path("out/good.aac"), good).toStdString(), "");
    }
}

TEST_F(CliIntegrity, ASourceRewrittenDuringItsConversionFailsWithNoResult)
{
    const QString song = longMp3(QStringLiteral("song.mp3"), 20, 300.0);
    const QByteArray other = ReadBytes(longMp3(QStringLiteral("other.mp3"), 20, 900.0));
    ASSERT_EQ(other.size(), QFileInfo(song).size());
    QProcess run;
    start(run, {"--json", "-o", "out", "song.mp3"});
    ASSERT_TRUE(waitForTemporaryFile(path("out"), run));
    QThread::msleep(500);
    // As `cat other.mp3 > song.mp3` does: the same file, truncated and written again.
    ASSERT_TRUE(WriteBytes(song, other));
    ASSERT_TRUE(run.waitForFinished(120000));
    const QByteArray output = run.readAllStandardOutput();
    EXPECT_EQ(run.exitCode(), 1) << output.constData();
    const QJsonObject line = QJsonDocument::fromJson(output).object();
    EXPECT_EQ(line["reason"], "the source changed while it was converted") << output.constData();
    EXPECT_EQ(line["kind"], "source-changed");
    EXPECT_EQ(EntriesOf(path("out")), QStringList());
}

TEST_F(CliIntegrity, TwoRunsIntoOneFolderKeepOneWholeResultAndTheOtherIsSkipped)
{
    const QString longer = longMp3(QStringLiteral("A/song.mp3"), 10, 300.0);
    const QString shorter = mp3(QStringLiteral("B/song.mp3"), {8000, 1, 20.0, WavEncoding::Pcm16, false, 700.0});
    QProcess first;
    start(first, {"-o", "out", "A/song.mp3"});
    ASSERT_TRUE(waitForTemporaryFile(path("out"), first));
    const ProcessResult second = cli({"-o", "out", "B/song.mp3"});
    ASSERT_TRUE(first.waitForFinished(120000));
    const QByteArray firstOutput = first.readAllStandardOutput();
    EXPECT_EQ(first.exitCode(), 0) << firstOutput.constData();
    EXPECT_EQ(second.exitCode, 0) << second.standardOutput.constData();

    ASSERT_EQ(EntriesOf(path("out")), QStringList{"song.aac"});
    const bool holdsShorter = ResultProblem(path("out/song.aac"), shorter).isEmpty();
    EXPECT_TRUE(holdsShorter || ResultProblem(path("out/song.aac"), longer).isEmpty());
    // The run whose source the result does not hold says so.
    const QByteArray loserOutput = holdsShorter ? firstOutput : second.standardOutput;
    EXPECT_EQ(SummarySection(loserOutput, SkippedHeading)[holdsShorter ? longer : shorter],
              "another result appeared under its name")
        << loserOutput.constData();
}

TEST_F(CliIntegrity, AResultAnotherRunNamedMeanwhileIsNotRedone)
{
    // The second run is busy with a long file while the first names a result the second would
    // otherwise judge shorter than its own source, and redo.
    const QString busy = longMp3(QStringLiteral("B/0 busy.mp3"), 5, 400.0);
    const QString longer = mp3(QStringLiteral("B/song.mp3"), {44100, 2, 3.0, WavEncoding::Pcm16, false, 600.0});
    const QString shorter = mp3(QStringLiteral("A/song.mp3"), {44100, 2, 1.0, WavEncoding::Pcm16, false, 300.0});
    QProcess second;
    start(second, {"-j", "1", "-o", "out", busy, longer});
    ASSERT_TRUE(waitForTemporaryFile(path("out"), second));
    const ProcessResult first = cli({"-o", "out", shorter});
    EXPECT_EQ(first.exitCode, 0) << first.standardOutput.constData();
    ASSERT_TRUE(second.waitForFinished(120000));
    const QByteArray secondOutput = second.readAllStandardOutput();
    EXPECT_EQ(second.exitCode(), 0) << secondOutput.constData();

    EXPECT_EQ(ResultProblem(path("out/song.aac"), shorter).toStdString(), "");
    EXPECT_EQ(SummarySection(secondOutput, SkippedHeading)[longer], "another result appeared under its name")
        << secondOutput.constData();
    // A later run of its own is free to judge it, and redoes it for its longer source.
    const ProcessResult again = cli({"-o", "out", longer});
    EXPECT_EQ(again.exitCode, 0) << again.standardOutput.constData();
    EXPECT_EQ(ResultProblem(path("out/song.aac"), longer).toStdString(), "");
}

TEST_F(CliIntegrity, OnACaseInsensitiveStickNoResultReplacesAnotherOrItsSource)
{
    ASSERT_EQ(::geteuid(), 0u) << "an exFAT image can only be mounted as root";
    const ExfatFileSystem stick(path("stick.img"), path("stick"), 32);
    if (!stick.mounted())
        FAIL() << "exFAT through FUSE cannot be mounted here: " << stick.problem().toStdString();

    // Two sources whose results differ only in case: different tones and lengths.
    const QString upper = mp3(QStringLiteral("in/Song.mp3"), {44100, 2, 2.0, WavEncoding::Pcm16, false, 300.0});
    const QString lower = mp3(QStringLiteral("in/song.mp3"), {44100, 2, 3.0, WavEncoding::Pcm16, false, 800.0});
    // The stick is known for what it is: names compared without case, the clash found before anything.
    const ProcessResult run = cli({"-j", "2", "-o", "stick", "in"});
    EXPECT_EQ(run.exitCode, 2) << run.standardOutput.constData();
    EXPECT_TRUE(run.standardError.contains("in/Song.mp3") && run.standardError.contains("in/song.mp3"))
        << run.standardError.constData();
    EXPECT_EQ(QDir(path("stick")).entryList({"*.aac"}, QDir::Files | QDir::Hidden), QStringList());

    // A source whose result's name is its own but for case: never replaced, even with --overwrite.
    ASSERT_EQ(
        RunProcess("ffmpeg", {"-nostdin", "-v", "error", "-i", upper, "-c:a", "aac", path("stick/Tune.M4A")}).exitCode,
        0);
    const QByteArray source = ReadBytes(path("stick/Tune.M4A"));
    const ProcessResult own = cli({"--overwrite", "--ext", "m4a", "--format", "m4a", "stick/Tune.M4A"});
    EXPECT_NE(own.exitCode, 0) << own.standardOutput.constData();
    ASSERT_FALSE(source.isEmpty());
    EXPECT_TRUE(ReadBytes(path("stick/Tune.M4A")) == source)
        << "the source was replaced or lost; the stick holds: " << EntriesOf(path("stick")).join(", ").toStdString()
        << "\n"
        << own.standardOutput.constData();
    EXPECT_TRUE(HiddenFilesBelow(path("stick")).isEmpty());

    // Results of one length made together share their size and, to exFAT's two seconds, their
    // times: replacing them at once with --overwrite must not take them for results of this run.
    const auto title = [](const QString &file) {
        return RunProcess("ffprobe", {"-v", "error", "-show_entries", "format_tags=title", "-of", "csv=p=0", file})
            .standardOutput.trimmed();
    };
    ASSERT_TRUE(QDir().mkpath(path("album")));
    for (const QString &round : QStringList{"old", "new"}) {
        for (int i = 1; i <= 4; ++i) {
            ASSERT_EQ(RunProcess("lame",
                                 {"--quiet", "--mp3input", "--tt", QStringLiteral("%1 %2").arg(round).arg(i), upper,
                                  path(QStringLiteral("album/%1.mp3").arg(i))})
                          .exitCode,
                      0);
        }
        const ProcessResult replaced = cli({"--overwrite", "-j", "1", "--format", "m4a", "-o", "stick/M", "album"});
        EXPECT_EQ(replaced.exitCode, 0) << replaced.standardError.constData();
        EXPECT_TRUE(replaced.standardOutput.contains("4 converted, 0 skipped")) << replaced.standardOutput.constData();
        for (int i = 1; i <= 4; ++i)
            EXPECT_EQ(title(path(QStringLiteral("stick/M/%1.m4a").arg(i))), QStringLiteral("%1 %2").arg(round).arg(i));
    }
}

TEST_F(CliIntegrity, AStickPulledMidRunStopsTheRunAndNothingLandsBeneathItsMountPoint)
{
    ASSERT_EQ(::geteuid(), 0u) << "an exFAT image can only be mounted as root";
    ExfatFileSystem stick(path("stick.img"), path("stick"), 64);
    ASSERT_TRUE(stick.mounted()) << stick.problem().toStdString();
    const QString first = mp3(QStringLiteral("lib/00.mp3"), {44100, 2, 10.0});
    constexpr int Files = 24;
    for (int i = 1; i < Files; ++i)
        ASSERT_TRUE(QFile::copy(first, path(QStringLiteral("lib/%1.mp3").arg(i, 2, 10, QLatin1Char('0')))));

    QProcess run;
    start(run, {"--json", "-j", "1", "-o", "stick/Music", "lib"});
    QElapsedTimer waited;
    waited.start();
    while (QDir(path("stick/Music")).entryList({"*.aac"}, QDir::Files).isEmpty() && waited.elapsed() < 60000)
        QThread::msleep(10);
    ASSERT_TRUE(stick.detach());
    ASSERT_TRUE(run.waitForFinished(120000));
    const QByteArray output = run.readAllStandardOutput();
    const QByteArray errors = run.readAllStandardError();
    EXPECT_EQ(run.exitCode(), 1) << errors.constData();
    EXPECT_TRUE(errors.contains("the output folder is no longer reachable")) << errors.constData();
    const std::map<QString, QString> failed = SummarySection(errors, FailedHeading);
    EXPECT_FALSE(failed.empty()) << errors.constData();
    for (const auto &[source, reason] : failed)
        EXPECT_TRUE(reason.startsWith("the output folder is no longer reachable")) << reason.toStdString();
    // One line per file, with the status the summary gives it.
    std::map<QString, QJsonObject> lines;
    for (const QByteArray &line : output.split('\n')) {
        if (!line.isEmpty())
            lines[QJsonDocument::fromJson(line).object()["source"].toString()] = QJsonDocument::fromJson(line).object();
    }
    EXPECT_EQ(lines.size(), std::size_t{Files}) << output.constData();
    for (const auto &[source, line] : lines) {
        EXPECT_EQ(line["status"], failed.count(source) ? "failed" : "converted") << source.toStdString();
        EXPECT_EQ(line["kind"], failed.count(source) ? QJsonValue("output-unreachable") : QJsonValue())
            << source.toStdString();
    }
    // The folder beneath the mount point is as it was: empty.
    EXPECT_EQ(QDir(path("stick")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());

    // Put back, the stick holds what the run finished, and a rerun finishes the rest.
    ASSERT_TRUE(stick.remount()) << stick.problem().toStdString();
    const ProcessResult again = cli({"-j", "2", "-o", "stick/Music", "lib"});
    EXPECT_EQ(again.exitCode, 0) << again.standardOutput.constData();
    eachResultWhole(path("lib"), path("stick/Music"));
}

TEST_F(CliIntegrity, JsonLinesSummaryAndStatusAgreeWhenTheReplayGainPassFails)
{
    ASSERT_EQ(::geteuid(), 0u) << "a small tmpfs can only be mounted as root";
    // A folder picture that no compression shrinks makes each result large, so that the results
    // fit the output but the copy the ReplayGain pass writes beside one of them does not.
    for (int i = 1; i <= 3; ++i)
        mp3(QStringLiteral("Music/%1.mp3").arg(i), {44100, 2, 2.0 + i});
    const ProcessResult cover = RunProcess("ffmpeg",
                                           {"-nostdin", "-v", "error", "-f", "lavfi", "-i",
                                            "nullsrc=s=900x900,geq=random(1)*255:random(2)*255:random(3)*255",
                                            "-frames:v", "1", "-q:v", "1", path("Music/cover.jpg")});
    ASSERT_EQ(cover.exitCode, 0) << cover.standardError.constData();
    const QStringList arguments{"--json", "--format", "m4a", "--replaygain", "-j", "1", "Music"};
    const ProcessResult measure = cli(QStringList{"-o", "measure"} + arguments);
    ASSERT_EQ(measure.exitCode, 0) << measure.standardError.constData();
    qint64 total = 0;
    qint64 largest = 0;
    for (const QString &result : EntriesOf(path("measure"))) {
        const qint64 size = QFileInfo(path("measure/" + result)).size() + 4096; // each takes whole pages
        total += size;
        largest = std::max(largest, size);
    }
    ASSERT_GT(largest, 500 * 1024) << "the folder picture was not carried";
    const SmallFileSystem small(path("small"), (total + largest / 2) / 1024);
    ASSERT_TRUE(small.mounted());

    const ProcessResult run = cli(QStringList{"-o", "small"} + arguments);
    EXPECT_EQ(run.exitCode, 1) << run.standardError.constData();
    std::map<QString, QString> statuses;
    for (const QByteArray &line : run.standardOutput.split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        EXPECT_FALSE(statuses.count(object["source"].toString())) << "two lines for one file: " << line.constData();
        statuses[object["source"].toString()] = object["status"].toString();
    }
    EXPECT_EQ(statuses.size(), 3u) << run.standardOutput.constData();
    const std::map<QString, QString> failed = SummarySection(run.standardError, FailedHeading);
    EXPECT_FALSE(failed.empty()) << run.standardError.constData();
    int converted = 0;
    for (const auto &[source, status] : statuses) {
        EXPECT_EQ(status, failed.count(source) ? "failed" : "converted") << source.toStdString();
        converted += status == "converted";
    }
    EXPECT_TRUE(run.standardError.contains(
        QStringLiteral("%1 converted, 0 skipped, %2 failed").arg(converted).arg(3 - converted).toUtf8()))
        << run.standardError.constData();
}

TEST_F(CliIntegrity, AClosedTerminalOrPipeStopsTheRunWithNoTemporaryFileLeft)
{
    for (int i = 0; i < 4; ++i)
        longMp3(QStringLiteral("in/part %1.mp3").arg(i), 5, 300.0 + 100 * i);
    const struct
    {
        const char *name;
        std::function<ProcessResult()> run;
        int exitCode;
        const char *said; // on standard output or error
    } cases[] = {
        {"SIGHUP",
         [this] {
             QProcess process;
             start(process, {"-j", "2", "-o", "out", "in"});
             EXPECT_TRUE(waitForTemporaryFile(path("out"), process));
             signal(process, "-HUP");
             ProcessResult ended;
             ended.finished = process.waitForFinished(10000);
             ended.exitCode = process.exitCode();
             ended.standardOutput = process.readAllStandardOutput();
             ended.standardError = process.readAllStandardError();
             return ended;
         },
         130, "not converted: interrupted"},
        // head ends after the first file's line; the next line meets a closed pipe.
        {"--json into head -1",
         [this] { return bash("\"$CLI\" --json -j 1 -o out in | head -1; exit \"${PIPESTATUS[0]}\""); }, 1,
         "the report could not be written completely"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(path("out")).removeRecursively();
        const ProcessResult run = c.run();
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.standardError.constData();
        EXPECT_TRUE((run.standardOutput + run.standardError).contains(c.said))
            << run.standardOutput.constData() << run.standardError.constData();
        EXPECT_EQ(HiddenFilesBelow(path("out")), QStringList());
        for (const QString &result : EntriesOf(path("out"))) {
            SCOPED_TRACE(result.toStdString());
            EXPECT_EQ(ResultProblem(path("out/" + result), path("in/" + QFileInfo(result).completeBaseName() + ".mp3"))
                          .toStdString(),
                      "");
        }
    }
}

TEST_F(CliIntegrity, ARerunAfterAKillRemovesItsTemporaryFilesAndFinishesEveryResult)
{
    for (int i = 0; i < 4; ++i)
        longMp3(QStringLiteral("in/part %1.mp3").arg(i), 5, 300.0 + 100 * i);
    QProcess killed;
    start(killed, {"-j", "2", "-o", "out", "in"});
    ASSERT_TRUE(waitForTemporaryFile(path("out"), killed));
    killed.kill();
    ASSERT_TRUE(killed.waitForFinished(10000));
    ASSERT_FALSE(HiddenFilesBelow(path("out")).isEmpty());
    // The user's own files that merely look alike stay.
    const QStringList lookAlikes{".song.aac.backup", ".part 0.aac.OLD123", ".part 1.m4a.QQQQQQ"};
    for (const QString &name : lookAlikes)
        ASSERT_TRUE(WriteBytes(path("out/" + name), "the user's"));

    const ProcessResult rerun = cli({"-j", "2", "-o", "out", "in"});
    EXPECT_EQ(rerun.exitCode, 0) << rerun.standardOutput.constData();
    EXPECT_TRUE(rerun.standardError.contains("removed") && rerun.standardError.contains("temporary file"))
        << rerun.standardError.constData();
    for (const QString &name : lookAlikes) {
        EXPECT_EQ(ReadBytes(path("out/" + name)), "the user's") << name.toStdString();
        QFile::remove(path("out/" + name));
    }
    eachResultWhole(path("in"), path("out"));
}

TEST_F(CliIntegrity, TheWalkConvertsNamesOfAnyEncodingAndLength)
{
    namespace fs = std::filesystem;
    const fs::path lib = QFile::encodeName(path("lib")).toStdString();
    const std::string deep = std::string(100, 'd') + "/" + std::string(100, 'e') + "/" + std::string(100, 'f');
    const struct
    {
        const char *name;
        fs::path source; // below lib, as bytes
    } cases[] = {
        {"Latin-1 folder and name", "m\xfasica/caf\xe9.mp3"},
        {"question mark", "what?.mp3"},
        {"path past 300 characters", deep + "/deep.mp3"},
    };
    // Each source a tone of its own length, kept under a plain name to compare with.
    for (int i = 0; i < 3; ++i) {
        const QString plain = mp3(QStringLiteral("plain/%1.mp3").arg(i), {44100, 1, 1.0 + i});
        fs::create_directories((lib / cases[i].source).parent_path());
        fs::copy_file(QFile::encodeName(plain).toStdString(), lib / cases[i].source);
    }
    const ProcessResult run = cli({"lib"});
    EXPECT_EQ(run.exitCode, 0) << run.standardOutput.constData() << run.standardError.constData();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].name);
        fs::path result = lib / cases[i].source;
        result.replace_extension(".aac");
        // Compared through a plain name: a name that is not UTF-8 does not survive a QString.
        const QString copy = path(QStringLiteral("plain/%1.aac").arg(i));
        std::error_code error;
        fs::copy_file(result, QFile::encodeName(copy).toStdString(), error);
        EXPECT_FALSE(error) << result << ": " << error.message();
        EXPECT_EQ(ResultProblem(copy, path(QStringLiteral("plain/%1.mp3").arg(i))).toStdString(), "");
    }
    // Qt cannot name what is not UTF-8, so the temporary folder could not remove it.
    fs::remove_all(lib);
}

TEST_F(CliIntegrity, AnUnreadableFolderIsNamedAndTheRestConverts)
{
    ASSERT_TRUE(CanRunUnprivileged()) << "cannot run as an unprivileged user here (setpriv failed)";
    const QString open = mp3(QStringLiteral("lib/open.mp3"), {44100, 2, 2.0});
    mp3(QStringLiteral("lib/locked/hidden away.mp3"), {44100, 2, 2.0});
    mp3(QStringLiteral("lib/secret.mp3"), {44100, 2, 2.0});
    ASSERT_TRUE(SetMode(folder_.path(), 0755));
    ASSERT_TRUE(GiveToUnprivileged(path("lib")));
    ASSERT_TRUE(SetMode(path("lib/locked"), 0));
    ASSERT_TRUE(SetMode(path("lib/secret.mp3"), 0));

    QStringList listCommand = UnprivilegedCommand({Cli, "--list", "lib"});
    const QString program = listCommand.takeFirst();
    const ProcessResult list = RunProcess(program, listCommand, 120000, folder_.path());
    QStringList command = UnprivilegedCommand({Cli, "lib"});
    command.takeFirst();
    const ProcessResult run = RunProcess(program, command, 120000, folder_.path());
    // A file named behind the folder is there, but cannot be read: no usage error.
    QStringList named = UnprivilegedCommand({Cli, "lib/locked/hidden away.mp3"});
    named.takeFirst();
    const ProcessResult behind = RunProcess(program, named, 120000, folder_.path());
    SetMode(path("lib/locked"), 0755);
    EXPECT_EQ(behind.exitCode, 1);
    EXPECT_TRUE(behind.standardError.contains("Permission denied")) << behind.standardError.constData();
    // The list lacks what the folder holds, as the run does.
    EXPECT_EQ(list.exitCode, 1);
    EXPECT_TRUE(list.standardError.contains("lib/locked")) << list.standardError.constData();
    // The file it cannot read is listed as such, not as one it would convert.
    const QList<QByteArray> listed = list.standardOutput.trimmed().split('\n');
    ASSERT_EQ(listed.size(), 2) << list.standardOutput.constData();
    EXPECT_TRUE(listed[0].startsWith("convert\t") && listed[0].contains("lib/open.mp3\t")) << listed[0].constData();
    EXPECT_TRUE(listed[1].startsWith("unreadable\t") && listed[1].contains("lib/secret.mp3\t"))
        << listed[1].constData();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.standardError.contains("lib/locked")) << run.standardError.constData();
    const auto notRead = SummarySection(run.standardOutput, NotReadHeading);
    ASSERT_EQ(notRead.size(), 1u) << run.standardOutput.constData();
    EXPECT_TRUE(notRead.begin()->first.contains(QLatin1String("lib/locked"))) << run.standardOutput.constData();
    const auto failed = SummarySection(run.standardOutput, FailedHeading);
    ASSERT_EQ(failed.size(), 1u) << run.standardOutput.constData();
    EXPECT_TRUE(failed.begin()->first.endsWith(QLatin1String("lib/secret.mp3"))) << run.standardOutput.constData();
    EXPECT_TRUE(failed.begin()->second.contains(QLatin1String("Permission denied"))) << run.standardOutput.constData();
    EXPECT_EQ(ResultProblem(path("lib/open.aac"), open).toStdString(), "");
    EXPECT_EQ(EntriesOf(path("lib/locked")), QStringList{"hidden away.mp3"});
}

TEST_F(CliIntegrity, TheLongestNameAndAHeaderOverstatingWholeFramesConvert)
{
    // At 128 kbit/s and 48 kHz every frame has 384 bytes: lame's header frame and 30 more, all whole.
    const QString overstated = mp3(QStringLiteral("overstated.mp3"), {48000, 2, 4.0}, {"-b", "128"});
    ASSERT_TRUE(WriteBytes(overstated, ReadBytes(overstated).left(31 * 384)));
    const struct
    {
        const char *name;
        QString source;
        const char *warning; // a part of it; empty for none
    } cases[] = {
        {"a 255-byte result name", mp3(QString(251, QLatin1Char('n')) + ".mp3", {44100, 2, 2.0}), ""},
        {"a header overstating its frames", overstated, "declares 168 frames; the file holds 30, all whole"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessResult run = cli({c.source});
        EXPECT_EQ(run.exitCode, 0) << run.standardOutput.constData();
        if (*c.warning)
            EXPECT_TRUE(run.standardError.contains(c.warning)) << run.standardError.constData();
        else
            EXPECT_FALSE(run.standardError.contains("warning:")) << run.standardError.constData();
        const QString result = QFileInfo(c.source).path() + "/" + QFileInfo(c.source).completeBaseName() + ".aac";
        EXPECT_EQ(ResultProblem(result, c.source).toStdString(), "");
    }
}

} // namespace
