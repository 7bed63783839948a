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

private:
    /** count copies of an MP3 under root/<folder>/. */
    QStringList sources(const QString &root, const QString &folder, const QString &mp3, int count);

    QTemporaryDir mediaFolder_;
    MatrixMedia media_;
};

void SharedTempFolderTest::initTestCase()
{
    QVERIFY(mediaFolder_.isValid());
    QVERIFY(media_.make(mediaFolder_.path()));
}

QStringList SharedTempFolderTest::sources(const QString &root, const QString &folder, const QString &mp3, int count)
{
    QStringList paths;
    for (int i = 1; i <= count; ++i) {
        paths << QStringLiteral("%1/%2/%3.mp3").arg(root, folder).arg(i);
        if (!Copy(mp3, paths.last()))
            return {};
    }
    QDir().mkpath(root + "/out " + folder);
    return paths;
}

void SharedTempFolderTest::twoWindowsShareOneTempFolder()
{
    QTemporaryDir scratch;
    const QString root = scratch.path();
    const QString temp = root + "/temp";
    QVERIFY(QDir().mkpath(temp));
    const QStringList longFiles = sources(root, "long", media_.stereoMp3, 3);
    const QStringList shortFiles = sources(root, "short", media_.monoMp3, 3);
    QVERIFY(!longFiles.isEmpty() && !shortFiles.isEmpty());

    // The first window pauses before each item as the program does, so it is still
    // converting when the second starts: that one starts once the first has staged a file.
    QStringList first{"temp", temp, "pause", "600", "to", root + "/out long"};
    for (const QString &source : longFiles)
        first << "drop" << source;
    first << "start";
    QStringList second{"temp", temp, "to", root + "/out short"};
    for (const QString &source : shortFiles)
        second << "drop" << source;
    second << "wait-for" << temp + "/audio.mp3" << "start";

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
    QVERIFY(QDir().mkpath(temp));
    const QStringList killedFiles = sources(root, "killed", media_.stereoMp3, 3);
    const QStringList laterFiles = sources(root, "later", media_.monoMp3, 1);
    QVERIFY(!killedFiles.isEmpty() && !laterFiles.isEmpty());

    QStringList holder{"temp", temp, "pause", "600", "to", root + "/out killed"};
    for (const QString &source : killedFiles)
        holder << "drop" << source;
    holder << "start";
    QProcess holderWindow;
    PrepareDriver(holderWindow, holder, DriverUser::Self, root);
    const auto cleanUp = qScopeGuard([&] {
        holderWindow.kill();
        EndProcessesIn(temp);
    });
    holderWindow.start();
    // Killed in the middle of its run, while it holds the lock.
    QVERIFY(Appears(temp + "/audio.mp3", 60000));
    holderWindow.kill();
    QVERIFY(holderWindow.waitForFinished(10000));
    QVERIFY(NoProcessLeftIn(temp, 10000));
    QVERIFY(QFile::exists(temp + "/tallowmere.lock")); // left behind, but no longer locked

    const DriverOutput later =
        RunDriver({"temp", temp, "to", root + "/out later", "drop", laterFiles[0], "start"}, DriverUser::Self, root);

    QCOMPARE(CleanRunProblem(later), QString());
    QVERIFY2(!JsonTexts(later.runs()[0]["captions"]).contains(WaitingForTempFolderCaption()),
             qPrintable(JsonTexts(later.runs()[0]["captions"]).join('|')));
    QCOMPARE(ConversionProblem(root + "/out later/1.aac", MatrixMedia::Mono), QString());
    QCOMPARE(EntriesOf(temp), QStringList{"audio.mp3"});
}

QTEST_MAIN(SharedTempFolderTest)
#include "shared_temp_folder_test.moc"
