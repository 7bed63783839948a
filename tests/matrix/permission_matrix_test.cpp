// SPDX-License-Identifier: GPL-3.0-or-later
// What a user meets when permissions get in the way: the window runs in a driver program
// as an unprivileged user (root would pass every permission check), with the real tools.
// Nothing may be lost, every item that gave no result is named, and the same window
// converts again afterwards.
#include "driver_client.h"
#include "matrix_support.h"

#include "convert/conversion_run.h"
#include "support/conversion_checks.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#include <unistd.h>

namespace {
const QByteArray EarlierResult("earlier result");

/** Where a case makes its files: a folder under the scratch folder that the unprivileged user can reach. */
QString ReachableTree(const QTemporaryDir &scratch)
{
    return scratch.isValid() && SetMode(scratch.path(), 0755) ? scratch.path() + "/tree" : QString();
}
} // namespace

class PermissionMatrixTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void permissionsLoseNothing_data();
    void permissionsLoseNothing();
    void plantedToolsAreNeverRun_data();
    void plantedToolsAreNeverRun();
    void twoUsersTakeTurnsInASharedTemp();

private:
    QTemporaryDir mediaFolder_;
    MatrixMedia media_;
};

void PermissionMatrixTest::initTestCase()
{
    QVERIFY2(CanRunUnprivileged(), "cannot run as an unprivileged user here (setpriv failed)");
    QVERIFY(mediaFolder_.isValid());
    QVERIFY(media_.make(mediaFolder_.path()));
}

void PermissionMatrixTest::permissionsLoseNothing_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QList<int>>("failed"); // items reported as not converted
    QTest::addColumn<QString>("reason"); // why
    QTest::addColumn<bool>("errorBox"); // the run reports an unexpected failure as well

    const QString denied = FailureReason::NotWritten(EACCES);
    // The reason for another user's file names the folder, the file and its owner (root): see below.
    const QString notCleared;
    QTest::newRow("source made unreadable after it was listed")
        << "source 2 unreadable" << QList<int>{2} << FailureReason::Unreadable(EACCES) << false;
    QTest::newRow("read-only output folder") << "output folder read-only" << QList<int>{1, 2, 3} << denied << false;
    QTest::newRow("read-only source folder, results beside the originals")
        << "source folder read-only" << QList<int>{1, 2, 3} << denied << false;
    QTest::newRow("read-only destination file")
        << "destination 2 read-only" << QList<int>{2}
        << FailureReason::NotWritten(QStringLiteral("the existing file is read-only")) << false;
    QTest::newRow("TEMP folder not writable") << "TEMP read-only" << QList<int>{1, 2, 3} << QString() << true;
    // TEMP set to a folder shared with other users, such as /tmp, where they left the
    // run's own file names behind: none of it may pass for this item's result.
    QTest::newRow("another user's staged source in a shared TEMP")
        << "foreign audio.mp3" << QList<int>{1, 2, 3} << notCleared << false;
    QTest::newRow("another user's decoded WAV in a shared TEMP")
        << "foreign audio.wav" << QList<int>{1, 2, 3} << notCleared << false;
    QTest::newRow("another user's result in a shared TEMP")
        << "foreign audio.aac" << QList<int>{1, 2, 3} << notCleared << false;
}

void PermissionMatrixTest::permissionsLoseNothing()
{
    QFETCH(QString, change);
    QFETCH(QList<int>, failed);
    QFETCH(QString, reason);
    QFETCH(bool, errorBox);
    const bool foreign = change.startsWith("foreign");
    QVERIFY2(!foreign || ::geteuid() == 0, "files of another user can only be made as root");

    QTemporaryDir scratch;
    const QString root = ReachableTree(scratch);
    QVERIFY(!root.isEmpty());
    const QString music = root + "/music";
    const QString out = root + "/out";
    const QString temp = root + "/temp";
    const QString laterTemp = root + "/later temp";
    const QString later = root + "/later/later.mp3";
    const QStringList list{music + "/one.mp3", music + "/two.mp3", music + "/three.mp3"};
    const SineWav tones[] = {MatrixMedia::Stereo, MatrixMedia::Mono, MatrixMedia::Stereo};
    for (int i = 0; i < 3; ++i)
        QVERIFY(Copy(i == 1 ? media_.monoMp3 : media_.stereoMp3, list[i]));
    QVERIFY(Copy(media_.monoMp3, later));
    const bool beside = change == "source folder read-only";
    auto destination = [&](int index) { return ConversionRun::Destination(list[index - 1], !beside, beside, out); };
    QVERIFY(QDir().mkpath(out) && QDir().mkpath(temp) && QDir().mkpath(laterTemp));
    for (int index = 1; index <= 3; ++index)
        QVERIFY(WriteBytes(destination(index), EarlierResult));
    QVERIFY(GiveToUnprivileged(root));
    QVERIFY(SetMode(temp, 0700) && SetMode(laterTemp, 0700));
    // Without root the test's own modes would keep it from cleaning up.
    const auto restoreModes = qScopeGuard([&] {
        for (const QString &folder : {music, out, temp})
            SetMode(folder, 0755);
        SetMode(list[1], 0644);
    });

    QStringList steps{"temp", temp};
    steps << (beside ? QStringList{"beside"} : QStringList{"to", out});
    for (const QString &source : list)
        steps << "drop" << source;
    QStringList afterRun; // steps between the run and the later one
    if (change == "source 2 unreadable") {
        steps << "chmod"
              << "000" << list[1];
    } else if (change == "output folder read-only") {
        QVERIFY(SetMode(out, 0555));
    } else if (change == "source folder read-only") {
        QVERIFY(SetMode(music, 0555));
    } else if (change == "destination 2 read-only") {
        QVERIFY(SetMode(destination(2), 0444));
    } else if (change == "TEMP read-only") {
        QVERIFY(SetMode(temp, 0555));
        afterRun << "chmod"
                 << "700" << temp;
    } else if (foreign) {
        // A sticky folder of root's open to everyone; the left-behind file is root's and readable.
        QVERIFY(::chown(QFile::encodeName(temp).constData(), 0, 0) == 0 && SetMode(temp, 01777));
        const QString name = change.section(' ', 1);
        const QString file = temp + '/' + name;
        if (name == "audio.mp3")
            QVERIFY(Copy(media_.monoMp3, file));
        else if (name == "audio.wav")
            QVERIFY(WriteBytes(file, SineWavBytes(MatrixMedia::Mono)));
        else
            QVERIFY(WriteBytes(file, "another user's result"));
        QVERIFY(SetMode(file, 0644));
        afterRun << "temp" << laterTemp;
        reason = FailureReason::TempNotCleared(temp, name, "root");
    }
    const FileSnapshot sources(list);
    steps << "start" << afterRun << "clear"
          << "beside"
          << "drop" << later << "start";

    const DriverOutput output = RunDriver(steps, DriverUser::Unprivileged, root);
    QVERIFY2(output.finished && output.exitCode == 0, qPrintable(output.standardError));
    const QList<QJsonObject> runs = output.runs();
    QCOMPARE(runs.size(), 2);

    QStringList failedSources;
    for (int index : failed)
        failedSources << list[index - 1];
    // Without its script in TEMP the run cannot convert anything and counts the items.
    const QStringList messages = JsonTexts(runs[0]["messages"]);
    if (errorBox)
        QVERIFY2(messages.size() == 1 && messages[0].contains("3 of 3 files could not be converted"),
                 qPrintable(messages.join('|')));
    else
        QCOMPARE(messages, QStringList{ClosingMessage(3, FailedAs(failedSources, reason))});
    QCOMPARE(!JsonTexts(runs[0]["errors"]).isEmpty(), errorBox);
    QCOMPARE(runs[0]["converting"].toBool(), false);
    QCOMPARE(runs[0]["pointer"].toInt(), 0);
    QCOMPARE(JsonTexts(runs[0]["list"]), list);

    QVERIFY(SetMode(list[1], 0644)); // readable again for the test when it is not root
    QCOMPARE(sources.changed(), QString());
    for (int index = 1; index <= 3; ++index) {
        if (failed.contains(index))
            QCOMPARE(ReadBytes(destination(index)), EarlierResult);
        else
            QCOMPARE(ConversionProblem(destination(index), tones[index - 1]), QString());
    }
    // No copy half made or left behind beside the results.
    const QString results = beside ? music : out;
    QCOMPARE(EntriesOf(results).filter(".aac").size(), 3);
    QCOMPARE(EntriesOf(results).size(), beside ? 6 : 3);

    QCOMPARE(JsonTexts(runs[1]["messages"]), QStringList{"Done."});
    QCOMPARE(JsonTexts(runs[1]["errors"]), QStringList());
    QCOMPARE(ConversionProblem(root + "/later/later.aac", MatrixMedia::Mono), QString());
}

// Tools and a conversion script that someone else may have put into the TEMP folder; a
// planted program announces that it ran by making a marker file. Only a file of the
// user's own that no one else can have changed is run as it is; anything else is replaced
// by the program's own copy, or, when it cannot be, nothing is run and the error box says why.
void PermissionMatrixTest::plantedToolsAreNeverRun_data()
{
    QTest::addColumn<QString>("temp"); // "shared": root's, sticky, open to all; "own": the user's, 0700;
                                       // "private": TEMP unset, the program's private folder
    QTest::addColumn<QString>("name"); // the planted file's name in TEMP
    QTest::addColumn<QString>("planted"); // "another user's" (0755), "group-writable" (the user's, 0770),
                                          // "link" (to the user's program), "own" (the user's, 0700)
    QTest::addColumn<bool>("converts");
    QTest::addColumn<bool>("runs"); // the planted program is run (its marker appears)

    QTest::newRow("another user's lame in a shared sticky TEMP") << "shared"
                                                                 << "lame"
                                                                 << "another user's" << false << false;
    QTest::newRow("another user's conversion script in a shared sticky TEMP") << "shared"
                                                                              << "mp32acc.sh"
                                                                              << "another user's" << false << false;
    QTest::newRow("group-writable aacenc of the user's own") << "own"
                                                             << "aacenc"
                                                             << "group-writable" << true << false;
    QTest::newRow("symbolic link named lame") << "own"
                                              << "lame"
                                              << "link" << true << false;
    QTest::newRow("symbolic link named like the conversion script") << "own"
                                                                    << "mp32acc.sh"
                                                                    << "link" << true << false;
    QTest::newRow("lame of the user's own, 0700, in the private folder") << "private"
                                                                         << "lame"
                                                                         << "own" << true << true;
}

void PermissionMatrixTest::plantedToolsAreNeverRun()
{
    QFETCH(QString, temp);
    QFETCH(QString, name);
    QFETCH(QString, planted);
    QFETCH(bool, converts);
    QFETCH(bool, runs);
    const bool foreign = planted == "another user's";
    QVERIFY2(!foreign || ::geteuid() == 0, "files of another user can only be made as root");

    QTemporaryDir scratch;
    const QString root = ReachableTree(scratch);
    QVERIFY(!root.isEmpty());
    const QString source = root + "/music/one.mp3";
    const QString out = root + "/out";
    const QString marker = root + "/planted program ran";
    const QString linkTarget = root + "/elsewhere/program";
    const QString tempFolder = temp == "shared" ? root + "/shared"
        : temp == "own"                         ? root + "/temp"
                                                : root + QStringLiteral("/tallowmere-%1").arg(UnprivilegedUserId());
    const QString file = tempFolder + '/' + name;
    QVERIFY(Copy(media_.monoMp3, source));
    QVERIFY(QDir().mkpath(out) && QDir().mkpath(tempFolder) && QDir().mkpath(root + "/elsewhere"));

    // Marks that it ran, then decodes as lame would, so a run that uses it converts.
    const QString lame = QStandardPaths::findExecutable("lame");
    QVERIFY(!lame.isEmpty());
    const QByteArray program
        = "#!/bin/sh\ntouch '" + QFile::encodeName(marker) + "'\nexec '" + QFile::encodeName(lame) + "' \"$@\"\n";
    if (planted == "link") {
        QVERIFY(WriteBytes(linkTarget, program) && SetMode(linkTarget, 0700));
        QVERIFY(QFile::link(linkTarget, file));
    } else {
        QVERIFY(WriteBytes(file, program));
    }
    QVERIFY(GiveToUnprivileged(root));
    QVERIFY(SetMode(tempFolder, 0700));
    if (planted == "group-writable")
        QVERIFY(SetMode(file, 0770));
    else if (planted == "own")
        QVERIFY(SetMode(file, 0700));
    if (temp == "shared")
        QVERIFY(::chown(QFile::encodeName(tempFolder).constData(), 0, 0) == 0 && SetMode(tempFolder, 01777));
    if (foreign)
        QVERIFY(::chown(QFile::encodeName(file).constData(), 0, 0) == 0 && SetMode(file, 0755));

    QStringList steps;
    if (temp != "private")
        steps << "temp" << tempFolder;
    steps << "to" << out << "drop" << source << "start";
    const DriverOutput output = RunDriver(steps, DriverUser::Unprivileged, root);
    QVERIFY2(output.finished && output.exitCode == 0, qPrintable(output.standardError));
    QCOMPARE(output.runs().size(), 1);
    const QJsonObject run = output.runs()[0];

    QCOMPARE(QFile::exists(marker), runs);
    if (converts) {
        QCOMPARE(JsonTexts(run["errors"]), QStringList());
        QCOMPARE(JsonTexts(run["messages"]), QStringList{"Done."});
        QCOMPARE(ConversionProblem(out + "/one.aac", MatrixMedia::Mono), QString());
        QCOMPARE(EntriesOf(tempFolder), QStringList{"audio.mp3"});
    } else {
        const QStringList errors = JsonTexts(run["errors"]);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains("belong to someone else") && errors[0].contains(tempFolder), qPrintable(errors[0]));
        QCOMPARE(JsonTexts(run["messages"]), QStringList());
        QCOMPARE(EntriesOf(out), QStringList());
        QCOMPARE(ReadBytes(file), program);
    }
    // A link is never written through: what it pointed to is as it was.
    if (planted == "link")
        QCOMPARE(ReadBytes(linkTarget), program);
}

void PermissionMatrixTest::twoUsersTakeTurnsInASharedTemp()
{
    // Root converts in a sticky TEMP open to all and leaves its last staged copy there;
    // then the unprivileged user converts in the same folder.
    QVERIFY2(::geteuid() == 0, "a second user can only be had as root");
    QTemporaryDir scratch;
    const QString root = ReachableTree(scratch);
    QVERIFY(!root.isEmpty());
    const QString shared = root + "/shared";
    const QString source = root + "/music/one.mp3";
    QVERIFY(Copy(media_.monoMp3, source));
    QVERIFY(QDir().mkpath(shared) && QDir().mkpath(root + "/first") && QDir().mkpath(root + "/second"));
    QVERIFY(GiveToUnprivileged(root));
    QVERIFY(::chown(QFile::encodeName(shared).constData(), 0, 0) == 0 && SetMode(shared, 01777));

    const DriverOutput first
        = RunDriver({"temp", shared, "to", root + "/first", "drop", source, "start"}, DriverUser::Self, root);
    QVERIFY2(first.finished && first.exitCode == 0, qPrintable(first.standardError));
    QCOMPARE(JsonTexts(first.runs()[0]["messages"]), QStringList{"Done."});
    QCOMPARE(EntriesOf(shared), QStringList{"audio.mp3"});
    QCOMPARE(QFile::permissions(shared + "/audio.mp3"),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    // No one else can read the copy of the first user's audio.
    const QStringList read = UnprivilegedCommand({"cat", shared + "/audio.mp3"});
    QVERIFY(RunProcess(read.first(), read.mid(1)).exitCode != 0);

    const DriverOutput second
        = RunDriver({"temp", shared, "to", root + "/second", "drop", source, "start"}, DriverUser::Unprivileged, root);
    QVERIFY2(second.finished && second.exitCode == 0, qPrintable(second.standardError));
    QCOMPARE(JsonTexts(second.runs()[0]["errors"]), QStringList());
    QCOMPARE(
        JsonTexts(second.runs()[0]["messages"]),
        QStringList{ClosingMessage(1, FailedAs({source}, FailureReason::TempNotCleared(shared, "audio.mp3", "root")))});
    QCOMPARE(EntriesOf(root + "/second"), QStringList());
    QCOMPARE(ConversionProblem(root + "/first/one.aac", MatrixMedia::Mono), QString());
}

QTEST_MAIN(PermissionMatrixTest)
#include "permission_matrix_test.moc"
