// SPDX-License-Identifier: GPL-3.0-or-later
// A file system that fills up part-way through a run, under the output folder and under
// TEMP: no partial result under a result's name, no temporary file left, the items that
// did not fit named, earlier results intact, and a later run converts the rest once there
// is room. The small file systems are tmpfs mounts, which need root.
#include "matrix_scene.h"

#include "convert/tool_resources.h"
#include "filelist/file_list_model.h"
#include "support/conversion_checks.h"
#include "support/small_file_system.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#include <unistd.h>

namespace {
constexpr qint64 Kilobyte = 1024;
} // namespace

class FullDiskTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void outputFolderFillsUp();
    void tempFolderFillsUp();

private:
    QTemporaryDir mediaFolder_;
    MatrixMedia media_;
};

void FullDiskTest::initTestCase()
{
    QVERIFY2(::geteuid() == 0, "a small file system can only be mounted as root");
    QVERIFY(mediaFolder_.isValid());
    QVERIFY(media_.make(mediaFolder_.path()));
}

void FullDiskTest::outputFolderFillsUp()
{
    MatrixScene scene;
    const QString out = scene.path("out");
    const SmallFileSystem disk(out, 1024);
    QVERIFY2(disk.mounted(), "tmpfs cannot be mounted here");
    QStringList sources;
    for (const char *name : {"a", "b", "c", "d", "e", "f"}) {
        sources << scene.path(QStringLiteral("music/%1.mp3").arg(name));
        QVERIFY(Copy(media_.stereoMp3, sources.last()));
    }
    // Room for two or three of the six results (about 50 KB each).
    QVERIFY(disk.leaveRoom(140 * Kilobyte));
    scene.load(MatrixScene::ToFolder, out);
    scene.drop(sources);
    scene.start();

    QCOMPARE(scene.f.dialogs.errorTexts(), QStringList());
    QStringList converted;
    QStringList notFitting;
    for (const QString &source : std::as_const(sources)) {
        const QString result = out + "/" + QFileInfo(source).completeBaseName() + ".aac";
        if (QFile::exists(result)) {
            QCOMPARE(ConversionProblem(result, MatrixMedia::Stereo), QString());
            converted << QFileInfo(result).fileName();
        } else {
            notFitting << source;
        }
    }
    QVERIFY2(!converted.isEmpty() && !notFitting.isEmpty(), qPrintable(converted.join(',')));
    QCOMPARE(scene.lastMessage(), ClosingMessage(6, FailedAs(notFitting, FailureReason::NotWritten(ENOSPC))));
    // Only whole results, no temporary file beside them.
    QStringList expected = converted + QStringList{"filler"};
    expected.sort();
    QCOMPARE(EntriesOf(out), expected);
    QCOMPARE(EntriesOf(scene.temp), QStringList{"audio.mp3"});

    // Room again: the same list converts whole.
    QVERIFY(QFile::remove(out + "/filler"));
    scene.start();
    QCOMPARE(scene.lastMessage(), QString("Done."));
    for (const QString &source : std::as_const(sources))
        QCOMPARE(ConversionProblem(out + "/" + QFileInfo(source).completeBaseName() + ".aac", MatrixMedia::Stereo),
                 QString());
}

void FullDiskTest::tempFolderFillsUp()
{
    MatrixScene scene;
    // The tools are many MB in a sanitizer build: the file system holds them and 8 MB besides.
    const qint64 tools
        = QFileInfo(QLatin1String(InstalledLamePath)).size() + LoadToolResource(ToolResource::Aacenc).size();
    const SmallFileSystem disk(scene.temp, 8 * 1024 + tools / Kilobyte);
    QVERIFY2(disk.mounted(), "tmpfs cannot be mounted here");
    const QString source = scene.path("music/a.mp3");
    QVERIFY(Copy(media_.stereoMp3, source));
    QVERIFY(WriteBytes(scene.path("music/a.aac"), "earlier result"));
    // Room for the tools, the script, the staged copy and the marker, not for the decoded
    // WAV (about 520 KB).
    QVERIFY(disk.leaveRoom(tools + 2 * QFileInfo(source).size() + 256 * Kilobyte));
    scene.load(MatrixScene::BesideOriginal);
    scene.drop({source});
    scene.start();

    QCOMPARE(scene.f.dialogs.errorTexts(), QStringList());
    const QString done = scene.lastMessage();
    // The reason says that TEMP ran out of room, and which folder that is.
    QVERIFY2(done.startsWith(ClosingMessage(
                 1, FailedAs({source}, "the tools ran out of room in the TEMP folder " + scene.temp + " ("))),
             qPrintable(done));
    QCOMPARE(ReadBytes(scene.path("music/a.aac")), QByteArray("earlier result"));
    QCOMPARE(EntriesOf(scene.temp), (QStringList{"audio.mp3", "filler"}));

    QVERIFY(QFile::remove(scene.temp + "/filler"));
    scene.start();
    QCOMPARE(scene.lastMessage(), QString("Done."));
    QCOMPARE(ConversionProblem(scene.path("music/a.aac"), MatrixMedia::Stereo), QString());
}

QTEST_MAIN(FullDiskTest)
#include "full_disk_test.moc"
