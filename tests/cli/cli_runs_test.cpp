// SPDX-License-Identifier: GPL-3.0-or-later
// How a run is spread and stopped: the same bytes whatever the job count, shards that together
// convert every file once like one run (also under GNU parallel), and an interrupt that leaves only
// complete results.
#include "cli_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace {

TEST_F(TallowmereCli, ResultsAreByteIdenticalWhateverTheJobCount)
{
    // Five sources, each made with different parameters, so that mixing up results between files
    // would show.
    for (int i = 0; i < 5; ++i)
        mp3(QStringLiteral("in/track %1.mp3").arg(i),
            {44100, 2, 1.0 + i * 0.7, WavEncoding::Pcm16, false, 300.0 + 50 * i});
    // The two runs also use different spellings of the job count and the output option.
    ASSERT_EQ(cli({"-j", "1", "-o", "one", "in"}).exitCode, 0);
    ASSERT_EQ(cli({"-j2", "--output=two", "in"}).exitCode, 0);
    const QStringList files = FilesBelow(path("one"));
    ASSERT_EQ(files.size(), 5);
    EXPECT_EQ(FilesBelow(path("two")), files);
    for (const QString &file : files)
        EXPECT_TRUE(ReadBytes(path("one/" + file)) == ReadBytes(path("two/" + file))) << file.toStdString();
}

TEST_F(TallowmereCli, AnInterruptLeavesOnlyCompleteResultsAndNoTemporaryFile)
{
    struct Case
    {
        const char *name;
        QStringList signals;
    };
    // Every case must end with exit code 130 within 1.5 s. Only a single signal is expected to
    // print "interrupted"; a second Ctrl-C ends the run at once.
    const Case cases[] = {
        {"one Ctrl-C", {"-INT"}},
        {"SIGTERM", {"-TERM"}},
        {"two Ctrl-C: ends at once", {"-INT", "-INT"}},
    };
    // Six long sources at 64 kbit/s, so that conversions are still running when the signal comes.
    for (int i = 0; i < 6; ++i)
        mp3(QStringLiteral("in/long %1.mp3").arg(i), {44100, 2, 40.0, WavEncoding::Pcm16, false, 200.0 + 60 * i},
            {"-b", "64"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Results left from the previous case are removed, so each case checks only its own.
        QDir(path("out")).removeRecursively();
        QProcess process;
        process.setWorkingDirectory(folder_.path());
        process.start(Cli, {"-j", "2", "-o", "out", "in"});
        ASSERT_TRUE(process.waitForStarted());
        // Signal once the conversions are under way: their temporary files exist.
        QElapsedTimer waited;
        waited.start();
        // "out" is polled every 20 ms for up to 20 s, until the first file appears.
        while (FilesBelow(path("out")).isEmpty() && waited.elapsed() < 20000)
            QThread::msleep(20);
        ASSERT_FALSE(FilesBelow(path("out")).isEmpty());
        QElapsedTimer stopping;
        stopping.start();
        // The kill command sends each listed signal in turn to the CLI's process id.
        for (const QString &signal : c.signals)
            RunProcess(QStringLiteral("kill"), {signal, QString::number(process.processId())});
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_LT(stopping.elapsed(), 1500);
        // A normal exit means the CLI handled the signal and chose code 130 itself; QProcess
        // reports a process killed by an unhandled signal as a crash.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 130);
        if (c.signals.size() == 1) {
            EXPECT_TRUE(process.readAllStandardOutput().contains("interrupted"));
        }
        // Only complete results, each one its source's; no hidden temporary file.
        for (const QString &file : FilesBelow(path("out"))) {
            SCOPED_TRACE(file.toStdString());
            // A name starting with '.' is taken as one of the hidden temporary files, and none may
            // be left behind.
            ASSERT_FALSE(file.startsWith('.'));
            // Each result is matched to its source by base name; for example, "long 3.aac" is
            // checked against "in/long 3.mp3".
            EXPECT_EQ(ResultProblem(path("out/" + file), path("in/" + QFileInfo(file).completeBaseName() + ".mp3"))
                          .toStdString(),
                      "");
        }
    }
}

// The destinations a run's --json lines name as converted.
QStringList ConvertedDestinations(const QByteArray &jsonLines)
{
    // A line that is not JSON, such as the empty line after the final newline, gives an empty
    // object and is passed over.
    QStringList destinations;
    for (const QByteArray &line : jsonLines.split('\n')) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (object.value("status").toString() == "converted")
            destinations << object.value("destination").toString();
    }
    return destinations;
}

TEST_F(TallowmereCli, ShardsConvertEveryFileOnceAndLikeOneRun)
{
    // Twenty sources spread over three folders by i % 3, alternating between one and two channels.
    for (int i = 0; i < 20; ++i)
        mp3(QStringLiteral("lib/%1/track %2.mp3").arg(i % 3).arg(i),
            {44100, 1 + i % 2, 0.3 + 0.05 * i, WavEncoding::Pcm16, false, 200.0 + 30 * i});
    // A single unsharded run gives the reference tree and bytes that every sharded run is compared
    // against.
    ASSERT_EQ(cli({"--format", "m4a", "-o", "whole", "lib/0", "lib/1", "lib/2"}).exitCode, 0);
    const QStringList files = FilesBelow(path("whole"));
    ASSERT_EQ(files.size(), 20);

    // Seven shards do not divide 20 files evenly, so shards of different sizes are covered as
    // well.
    for (const int count : {1, 3, 7}) {
        SCOPED_TRACE(count);
        const QString out = QStringLiteral("shards%1").arg(count);
        QStringList converted;
        QStringList listed;
        for (int index = 1; index <= count; ++index) {
            const QString shard = QStringLiteral("%1/%2").arg(index).arg(count);
            // The paths in another order: every shard still sees the same sorted list.
            const QStringList paths
                = index % 2 ? QStringList{"lib/2", "lib/0", "lib/1"} : QStringList{"lib/1", "lib/0", "lib/2"};
            const ProcessResult list
                = cli(QStringList{"--list", "--shard", shard, "--format", "m4a", "-o", out} + paths);
            ASSERT_EQ(list.exitCode, 0) << list.standardError.constData();
            // Each --list line is split at tabs, and its third field is the destination. value(2)
            // gives an empty string when a line has fewer fields.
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
        // The destinations listed and the ones converted must agree. There must be 20 of them, and
        // removeDuplicates, which returns how many it dropped, must find none; together this means
        // each file lands in exactly one shard.
        EXPECT_EQ(converted, listed);
        EXPECT_EQ(converted.size(), 20);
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

    // A part above N, a part of 0, and a value with no "/N" are each refused with exit 2.
    EXPECT_EQ(cli({"--shard", "4/3", "lib"}).exitCode, 2);
    EXPECT_EQ(cli({"--shard", "0/3", "lib"}).exitCode, 2);
    EXPECT_EQ(cli({"--shard", "3", "lib"}).exitCode, 2);
}

} // namespace
