// Tools and a conversion script that someone else may have put into the TEMP folder: the
// window runs as an unprivileged user (as the permission matrix does), and a planted
// program announces that it ran by making a marker file. Only a file of the user's own
// that no one else can have changed is run as it is; anything else is replaced by the
// program's own copy, or, when it cannot be, nothing is run and the error box says why.
#include "driver_client.h"
#include "matrix_support.h"

#include "support/conversion_checks.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {
bool SetMode(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}
} // namespace

class PlantedToolsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void plantedToolsAreNeverRun_data();
    void plantedToolsAreNeverRun();

private:
    QTemporaryDir mediaFolder_;
    MatrixMedia media_;
};

void PlantedToolsTest::initTestCase()
{
    if (!CanRunUnprivileged())
        QSKIP("cannot run as an unprivileged user here (setpriv failed)");
    QVERIFY(mediaFolder_.isValid());
    QVERIFY(media_.make(mediaFolder_.path()));
}

void PlantedToolsTest::plantedToolsAreNeverRun_data()
{
    QTest::addColumn<QString>("temp");    // "shared": root's, sticky, open to all; "own": the user's, 0700;
                                          // "private": TEMP unset, the program's private folder
    QTest::addColumn<QString>("name");    // the planted file's name in TEMP
    QTest::addColumn<QString>("planted"); // "another user's" (0755), "group-writable" (the user's, 0770),
                                          // "link" (to the user's program), "own" (the user's, 0700)
    QTest::addColumn<bool>("converts");
    QTest::addColumn<bool>("runs"); // the planted program is run (its marker appears)

    QTest::newRow("another user's lame in a shared sticky TEMP")
        << "shared" << "lame" << "another user's" << false << false;
    QTest::newRow("another user's conversion script in a shared sticky TEMP")
        << "shared" << "mp32acc.sh" << "another user's" << false << false;
    QTest::newRow("group-writable aacenc of the user's own") << "own" << "aacenc" << "group-writable" << true << false;
    QTest::newRow("symbolic link named lame") << "own" << "lame" << "link" << true << false;
    QTest::newRow("symbolic link named like the conversion script")
        << "own" << "mp32acc.sh" << "link" << true << false;
    QTest::newRow("lame of the user's own, 0700, in the private folder")
        << "private" << "lame" << "own" << true << true;
}

void PlantedToolsTest::plantedToolsAreNeverRun()
{
    QFETCH(QString, temp);
    QFETCH(QString, name);
    QFETCH(QString, planted);
    QFETCH(bool, converts);
    QFETCH(bool, runs);
    const bool foreign = planted == "another user's";
    if (foreign && ::geteuid() != 0)
        QSKIP("files of another user can only be made as root");

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    QVERIFY(SetMode(scratch.path(), 0755));
    const QString root = scratch.path() + "/tree";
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
    const QByteArray program = "#!/bin/sh\ntouch '" + QFile::encodeName(marker) + "'\nexec '"
        + QFile::encodeName(lame) + "' \"$@\"\n";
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
        QVERIFY2(errors[0].contains("belong to someone else") && errors[0].contains(tempFolder),
                 qPrintable(errors[0]));
        QCOMPARE(JsonTexts(run["messages"]), QStringList());
        QCOMPARE(EntriesOf(out), QStringList());
        QCOMPARE(ReadBytes(file), program);
    }
    // A link is never written through: what it pointed to is as it was.
    if (planted == "link")
        QCOMPARE(ReadBytes(linkTarget), program);
}

QTEST_MAIN(PlantedToolsTest)
#include "planted_tools_test.moc"
