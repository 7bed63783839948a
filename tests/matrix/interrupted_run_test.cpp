// SPDX-License-Identifier: GPL-3.0-or-later
// A run that never gets to its end: the window closed in the middle of it (the program
// then ends the script with its tools and exits at once), and the program killed at
// arbitrary moments. Results are written beside the destination and renamed over it,
// so the destination folder may only ever hold complete results.
#include "driver_client.h"
#include "matrix_support.h"

#include "support/conversion_checks.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QScopeGuard>
#include <QThread>

class InterruptedRunTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void closingTheWindowEndsTheToolsAndLeavesNoPartialResult();
    void killedAnywhereLeavesOnlyCompleteResults();

private:
    /** Folders music (with the sources), out and temp under a fresh scratch folder. */
    QStringList makeSources(const QString &root, int count);

    QTemporaryDir mediaFolder_;
    MatrixMedia media_;
};

void InterruptedRunTest::initTestCase()
{
    QVERIFY(mediaFolder_.isValid());
    QVERIFY(media_.make(mediaFolder_.path()));
}

QStringList InterruptedRunTest::makeSources(const QString &root, int count)
{
    QStringList sources;
    for (int i = 1; i <= count; ++i) {
        sources << QStringLiteral("%1/music/%2.mp3").arg(root).arg(i);
        if (!Copy(media_.stereoMp3, sources.last()))
            return {};
    }
    QDir().mkpath(root + "/out");
    QDir().mkpath(root + "/temp");
    return sources;
}

void InterruptedRunTest::closingTheWindowEndsTheToolsAndLeavesNoPartialResult()
{
    QTemporaryDir scratch;
    const QString root = scratch.path();
    const QStringList sources = makeSources(root, 3);
    QVERIFY(!sources.isEmpty());
    const FileSnapshot unchanged(sources);
    // The real decoder, kept busy after its second call as a slow file would keep it.
    const QString lame = QStandardPaths::findExecutable("lame");
    QVERIFY(!lame.isEmpty());
    QVERIFY(WriteBytes(root + "/temp/lame",
                       "#!/bin/sh\n"
                       "calls=$(cat calls 2>/dev/null || echo 0)\n"
                       "echo $((calls + 1)) > calls\n"
                       "'" + QFile::encodeName(lame)
                           + "' \"$@\"\n"
                             "if [ \"$calls\" -ge 1 ]; then exec sleep 60; fi\n"));
    QVERIFY(QFile::setPermissions(root + "/temp/lame", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    QStringList steps{"temp", root + "/temp", "to", root + "/out"};
    for (const QString &source : sources)
        steps << "drop" << source;
    steps << "close-during"
          << "2"
          << "start";
    const auto cleanUp = qScopeGuard([&] { EndProcessesIn(root + "/temp"); });
    const DriverOutput output = RunDriver(steps, DriverUser::Self, root, 50000);

    QVERIFY2(output.finished && output.exitCode == 0, qPrintable(output.standardError));
    QVERIFY(output.closed());
    QCOMPARE(output.runs().size(), 0);
    // The script and the decoder it was waiting for were ended with the program.
    QVERIFY2(NoProcessLeftIn(root + "/temp", 5000), "the tools of the closed run go on running");
    QCOMPARE(EntriesOf(root + "/out"), QStringList{"1.aac"});
    QCOMPARE(ConversionProblem(root + "/out/1.aac", MatrixMedia::Stereo), QString());
    QCOMPARE(unchanged.changed(), QString());
    // TEMP is cleaned as at the end of a run: the stand-in's own count and the staged copy stay.
    QCOMPARE(EntriesOf(root + "/temp"), (QStringList{"audio.mp3", "calls"}));
}

void InterruptedRunTest::killedAnywhereLeavesOnlyCompleteResults()
{
    // Each pass kills the program later in a run over six files.
    QStringList leftovers;
    int interruptedRuns = 0;
    for (int delay = 200; delay <= 2000; delay += 300) {
        QTemporaryDir scratch;
        const QString root = scratch.path();
        const QStringList sources = makeSources(root, 6);
        QVERIFY(!sources.isEmpty());
        const FileSnapshot unchanged(sources);
        QStringList steps{"temp", root + "/temp", "to", root + "/out"};
        for (const QString &source : sources)
            steps << "drop" << source;
        steps << "start";

        QProcess driver;
        PrepareDriver(driver, steps, DriverUser::Self, root);
        driver.start();
        QVERIFY(driver.waitForStarted());
        QThread::msleep(static_cast<unsigned long>(delay));
        driver.kill();
        QVERIFY(driver.waitForFinished(10000));
        // The script of the killed program finishes on its own, in TEMP only.
        QVERIFY(NoProcessLeftIn(root + "/temp", 10000));

        const QStringList entries = EntriesOf(root + "/out");
        if (entries.filter(".aac").size() < sources.size())
            ++interruptedRuns;
        for (const QString &entry : entries) {
            if (entry.endsWith(".aac"))
                QCOMPARE(ConversionProblem(root + "/out/" + entry, MatrixMedia::Stereo), QString());
            else
                leftovers << entry;
        }
        QCOMPARE(unchanged.changed(), QString());
    }
    QVERIFY(interruptedRuns > 0);
    // A kill in the middle of a copy leaves its hidden temporary file, never a result.
    for (const QString &name : std::as_const(leftovers))
        QVERIFY2(name.startsWith(".tallowmere-"), qPrintable(name));
    if (!leftovers.isEmpty())
        qInfo() << "left behind by a kill during a copy:" << leftovers;
}

QTEST_MAIN(InterruptedRunTest)
#include "interrupted_run_test.moc"
