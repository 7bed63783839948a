// SPDX-License-Identifier: GPL-3.0-or-later
// tallowmere-cli on files of hours of audio: whole on busy cores and through a pause, and the same
// bytes whichever number of jobs encodes a long file's segments. These need the real length.
#include "cli_integrity_fixture.h"

namespace {

using namespace cli_integrity;

TEST_F(CliIntegrity, LongFilesConvertWholeOnBusyCoresAndThroughAPause)
{
    const struct
    {
        const char *name;
        int minutes;
        int busyLoops;
        int pauseMs; // SIGSTOP, then SIGCONT after this long
    } cases[] = {
        {"4 hours at 8 kbit/s, both cores busy", 240, 2, 0},
        {"20 minutes, paused", 20, 0, 6000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(path("out")).removeRecursively();
        QElapsedTimer making;
        making.start();
        // Each case makes its own source and reports on stdout how long that took, since a
        // four-hour MP3 takes a while to synthesize.
        const QString source = longMp3(QStringLiteral("long.mp3"), c.minutes, 440.0);
        std::printf("%s: source made in %.1f s\n", c.name, making.elapsed() / 1000.0);
        QList<QProcess *> loops;
        // Each loop is a shell spinning forever on one core, so the encoder has to compete for CPU
        // time; the paused case starts none.
        for (int i = 0; i < c.busyLoops; ++i) {
            loops << new QProcess;
            loops.last()->start(QStringLiteral("sh"), {"-c", "while :; do :; done"});
        }
        QProcess run;
        start(run, {"-o", "out", "long.mp3"});
        // The stop is sent only once a temporary file shows up in out, so it lands while encoding
        // is under way rather than before the run writes anything.
        if (c.pauseMs > 0) {
            ASSERT_TRUE(waitForTemporaryFile(path("out"), run));
            signal(run, "-STOP");
            QThread::msleep(c.pauseMs);
            signal(run, "-CONT");
        }
        // The spinning shells are killed and deleted before any ASSERT, because a failed ASSERT
        // returns from the test and would otherwise leave them running.
        const bool finished = run.waitForFinished(15 * 60 * 1000);
        for (QProcess *loop : loops) {
            loop->kill();
            loop->waitForFinished();
            delete loop;
        }
        ASSERT_TRUE(finished);
        EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardOutput().constData();
        // Comparing as std::string makes gtest print the problem text on failure; an empty text is
        // the only passing value.
        EXPECT_EQ(ResultProblem(path("out/long.aac"), source).toStdString(), "");
    }
}

TEST_F(CliIntegrity, ALongFileIsEncodedInSegmentsToTheSameBytesAtAnyJobsAndAStopLeavesNothing)
{
    // 55 minutes at 8 kHz: 25,781 AAC frames, past the length from which a file is cut into segments.
    const QString source = longMp3(QStringLiteral("long.mp3"), 55, 440.0);
    const qint64 samples = FfmpegDecodedFrames(source);
    QByteArray first;
    // The -j 1 result is kept in first, and the -j 2 and -j 4 results must match it byte for byte.
    for (const char *jobs : {"1", "2", "4"}) {
        SCOPED_TRACE(jobs);
        QDir(path("out")).removeRecursively();
        const ProcessResult run = cli({"-j", jobs, "--format", "m4a", "-o", "out", "long.mp3"}, 10 * 60 * 1000);
        ASSERT_EQ(run.exitCode, 0) << run.standardOutput.constData();
        const QByteArray result = ReadBytes(path("out/long.m4a"));
        if (first.isEmpty())
            first = result;
        EXPECT_TRUE(result == first) << "differs from the result of -j 1";
    }
    const ProcessResult declared
        = RunProcess(QStringLiteral("ffprobe"),
                     {"-v", "error", "-show_entries", "stream=duration_ts", "-of", "csv=p=0", path("out/long.m4a")});
    // The stream's declared length in samples must equal the source's decoded frame count, so
    // segment joins neither add nor drop samples.
    EXPECT_EQ(declared.standardOutput.trimmed().toLongLong(), samples);

    QDir(path("out")).removeRecursively();
    QProcess run;
    start(run, {"--json", "-j", "2", "-o", "out", "long.mp3"});
    ASSERT_TRUE(waitForTemporaryFile(path("out"), run));
    // The 800 ms wait puts the interrupt well into segment encoding.
    QThread::msleep(800);
    QElapsedTimer ending;
    ending.start();
    signal(run, "-INT");
    ASSERT_TRUE(run.waitForFinished(10000));
    // The run must end within 1.5 s of SIGINT and exit with 130, the usual 128 plus signal 2.
    EXPECT_LT(ending.elapsed(), 1500);
    EXPECT_EQ(run.exitCode(), 130);
    // fromJson reads the whole of stdout as one document, so these checks also require that the
    // stopped run printed just that single line.
    const QJsonObject line = QJsonDocument::fromJson(run.readAllStandardOutput()).object();
    EXPECT_EQ(line["status"], "stopped");
    EXPECT_EQ(line["kind"], "stopped");
    // Nothing may be left below out, temporary files included.
    EXPECT_EQ(FilesBelow(path("out")), QStringList());
}

} // namespace
