// SPDX-License-Identifier: GPL-3.0-or-later
// Several windows, each its own process, pointed at one TEMP folder: the run that comes
// second waits for the first to finish instead of converting the other's staged copy or
// losing the tools that the first removes at its end. The lock is the system's, so a
// killed holder frees the folder at once.
#include "driver_client.h"
#include "matrix_support.h"

#include "convert/conversion_run.h"
#include "convert/temp_folder_lock.h"
#include "support/conversion_checks.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {
/** Waits until the path exists; false when it does not within the time. */
bool Appears(const QString &path, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!QFile::exists(path)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}

/** A finished run that converted everything: "Done." and no error box. */
QString CleanRunProblem(const DriverOutput &output)
{
    if (!output.finished || output.exitCode != 0)
        return QStringLiteral("the driver failed: ") + output.standardError;
    const QList<QJsonObject> runs = output.runs();
    if (runs.size() != 1)
        return QStringLiteral("%1 runs").arg(runs.size());
    if (!JsonTexts(runs[0]["errors"]).isEmpty())
        return QStringLiteral("error box: ") + JsonTexts(runs[0]["errors"]).join('|');
    if (JsonTexts(runs[0]["messages"]) != QStringList{"Done."})
        return QStringLiteral("closing message: ") + JsonTexts(runs[0]["messages"]).join('|');
    return {};
}
} // namespace

class SharedTempFolderTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void twoWindowsShareOneTempFolder();
    void killedLockHolderLeavesTheFolderFree();
    void aKilledWindowsToolsHoldTheFolderUntilTheyEnd();

private:
    /**
     * The steps of a window on the TEMP folder root/temp that converts `count` copies of
     * an MP3, made here under root/<batch>/, into root/out <batch>. A pause before each
     * item, as the program makes, keeps its run going for a while; `beforeStart` comes
     * just before the click. Empty when the files cannot be made.
     */
    QStringList windowSteps(const QString &root, const QString &batch, const QString &mp3, int count, int pause,
                            const QStringList &beforeStart = {});
    /** Starts `window` on `steps` and kills it (SIGKILL) once `made` appears: in the middle of its run. */
    static void killOnceMade(QProcess &window, const QStringList &steps, const QString &root, const QString &made);

    QTemporaryDir mediaFolder_;
    MatrixMedia media_;
};

void SharedTempFolderTest::initTestCase()
{
    QVERIFY(mediaFolder_.isValid());
    QVERIFY(media_.make(mediaFolder_.path()));
}

QStringList SharedTempFolderTest::windowSteps(const QString &root, const QString &batch, const QString &mp3, int count,
                                              int pause, const QStringList &beforeStart)
{
    QStringList steps{"temp", root + "/temp", "pause", QString::number(pause), "to", root + "/out " + batch};
    for (int i = 1; i <= count; ++i) {
        const QString source = QStringLiteral("%1/%2/%3.mp3").arg(root, batch).arg(i);
        if (!Copy(mp3, source))
            return {};
        steps << "drop" << source;
    }
    if (!QDir().mkpath(root + "/temp") || !QDir().mkpath(root + "/out " + batch))
        return {};
    return steps << beforeStart << "start";
}

void SharedTempFolderTest::killOnceMade(QProcess &window, const QStringList &steps, const QString &root,
                                        const QString &made)
{
    PrepareDriver(window, steps, DriverUser::Self, root);
    window.start();
    QVERIFY(Appears(made, 60000));
    window.kill();
    QVERIFY(window.waitForFinished(10000));
}

void SharedTempFolderTest::twoWindowsShareOneTempFolder()
{
    QTemporaryDir scratch;
    const QString root = scratch.path();
    const QString temp = root + "/temp";
    // The first window is still converting when the second starts: that one starts as
    // soon as the first has staged a file.
    const QStringList first = windowSteps(root, "long", media_.stereoMp3, 3, 600);
    const QStringList second = windowSteps(root, "short", media_.monoMp3, 3, 0, {"wait-for", temp + "/audio.mp3"});
    QVERIFY(!first.isEmpty() && !second.isEmpty());

    QProcess firstWindow;
    QProcess secondWindow;
    PrepareDriver(firstWindow, first, DriverUser::Self, root);
    PrepareDriver(secondWindow, second, DriverUser::Self, root);
    const auto cleanUp = qScopeGuard([&] {
        firstWindow.kill();
        secondWindow.kill();
        EndProcessesIn(temp);
    });
    firstWindow.start();
    secondWindow.start();
    const bool firstFinished = firstWindow.waitForFinished(120000);
    const bool secondFinished = secondWindow.waitForFinished(120000);
    const DriverOutput firstOutput = ReadDriverOutput(firstWindow, firstFinished);
    const DriverOutput secondOutput = ReadDriverOutput(secondWindow, secondFinished);

    QCOMPARE(CleanRunProblem(firstOutput), QString());
    QCOMPARE(CleanRunProblem(secondOutput), QString());
    const QString waiting = WaitingForTempFolderCaption();
    QVERIFY2(JsonTexts(secondOutput.runs()[0]["captions"]).contains(waiting),
             qPrintable(JsonTexts(secondOutput.runs()[0]["captions"]).join('|')));
    QVERIFY(!JsonTexts(firstOutput.runs()[0]["captions"]).contains(waiting));
    // Each result holds its own source: rate, channels and length of the right tone.
    for (int i = 1; i <= 3; ++i) {
        QCOMPARE(ConversionProblem(QStringLiteral("%1/out long/%2.aac").arg(root).arg(i), MatrixMedia::Stereo),
                 QString());
        QCOMPARE(ConversionProblem(QStringLiteral("%1/out short/%2.aac").arg(root).arg(i), MatrixMedia::Mono),
                 QString());
    }
    QCOMPARE(EntriesOf(root + "/out long").size(), 3);
    QCOMPARE(EntriesOf(root + "/out short").size(), 3);
    // The second run came last; the lock file went with it.
    QCOMPARE(EntriesOf(temp), QStringList{"audio.mp3"});
    QCOMPARE(ReadBytes(temp + "/audio.mp3"), ReadBytes(media_.monoMp3));
}

void SharedTempFolderTest::killedLockHolderLeavesTheFolderFree()
{
    QTemporaryDir scratch;
    const QString root = scratch.path();
    const QString temp = root + "/temp";
    const QStringList holder = windowSteps(root, "killed", media_.stereoMp3, 3, 600);
    const QStringList later = windowSteps(root, "later", media_.monoMp3, 1, 0);
    QVERIFY(!holder.isEmpty() && !later.isEmpty());
    QProcess holderWindow;
    const auto cleanUp = qScopeGuard([&] {
        holderWindow.kill();
        EndProcessesIn(temp);
    });
    // Killed in the middle of its run, while it holds the lock.
    killOnceMade(holderWindow, holder, root, temp + "/audio.mp3");
    if (QTest::currentTestFailed())
        return;
    QVERIFY(NoProcessLeftIn(temp, 10000));
    QVERIFY(QFile::exists(temp + "/tallowmere.lock")); // left behind, but no longer locked

    const DriverOutput output = RunDriver(later, DriverUser::Self, root);

    QCOMPARE(CleanRunProblem(output), QString());
    QVERIFY2(!JsonTexts(output.runs()[0]["captions"]).contains(WaitingForTempFolderCaption()),
             qPrintable(JsonTexts(output.runs()[0]["captions"]).join('|')));
    QCOMPARE(ConversionProblem(root + "/out later/1.aac", MatrixMedia::Mono), QString());
    // A kill in the middle of a copy may leave its hidden temporary file in TEMP, but the
    // lock file goes with the run that held it last.
    QVERIFY(!QFile::exists(temp + "/tallowmere.lock"));
}

void SharedTempFolderTest::aKilledWindowsToolsHoldTheFolderUntilTheyEnd()
{
    // Two minutes of stereo keep the killed window's tools busy for a while after it is gone.
    QTemporaryDir scratch;
    const QString root = scratch.path();
    const QString temp = root + "/temp";
    const QString longMp3 = root + "/long.mp3";
    QVERIFY(WriteBytes(root + "/long.wav", SineWavBytes({44100, 2, 120.0})));
    QVERIFY(EncodeMp3(root + "/long.wav", longMp3));
    const QStringList holder = windowSteps(root, "killed", longMp3, 1, 0);
    const QStringList later = windowSteps(root, "later", media_.monoMp3, 2, 0);
    QVERIFY(!holder.isEmpty() && !later.isEmpty());
    QProcess holderWindow;
    const auto cleanUp = qScopeGuard([&] {
        holderWindow.kill();
        EndProcessesIn(temp);
    });
    killOnceMade(holderWindow, holder, root, temp + "/audio.wav");
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(!ProcessesWorkingIn(temp).isEmpty(), "the tools ended before the check could show anything");

    const DriverOutput output = RunDriver(later, DriverUser::Self, root);

    // The second window waited for the tools of the first, which held the lock, and then
    // converted its own sources alone in the folder.
    QCOMPARE(CleanRunProblem(output), QString());
    QVERIFY2(JsonTexts(output.runs()[0]["captions"]).contains(WaitingForTempFolderCaption()),
             qPrintable(JsonTexts(output.runs()[0]["captions"]).join('|')));
    for (int i = 1; i <= 2; ++i)
        QCOMPARE(ConversionProblem(QStringLiteral("%1/out later/%2.aac").arg(root).arg(i), MatrixMedia::Mono),
                 QString());
    QCOMPARE(EntriesOf(root + "/out killed"), QStringList());
    QCOMPARE(ProcessesWorkingIn(temp), QList<int>());
    QCOMPARE(EntriesOf(temp), QStringList{"audio.mp3"});
    QCOMPARE(ReadBytes(temp + "/audio.mp3"), ReadBytes(media_.monoMp3));
}

QTEST_MAIN(SharedTempFolderTest)
#include "shared_temp_folder_test.moc"
