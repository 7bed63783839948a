// SPDX-License-Identifier: GPL-3.0-or-later
// Bad input through the real window and the installed lame and the embedded aacenc: sources that are
// not what they claim, sources and folders that vanish during a run, names that a
// command line could misread, a gigabyte of nothing, ten thousand items. In every case
// nothing is lost and the window converts again afterwards.
#include "matrix_scene.h"

#include "convert/conversion_run.h"
#include "filelist/file_list_model.h"
#include "support/conversion_checks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {
const QByteArray EarlierResult("earlier result");

/** The kinds of bad source file the first table makes. */
enum class BadSource {
    ZeroBytes,
    TruncatedInAFrame,
    Text,
    RandomBytes,
    AlbumArt,
    ZeroTail,
    JunkFirst,
    Wav,
    Flac,
    Ogg
};

/** The stereo tone's WAV encoded by ffmpeg into another format; empty when it cannot. */
QByteArray OtherFormat(const QString &mediaFolder, const QString &extension, const QStringList &codec)
{
    const QString file = mediaFolder + QStringLiteral("/other.") + extension;
    const ProcessResult run
        = RunProcess(QStringLiteral("ffmpeg"),
                     QStringList{"-v", "error", "-y", "-i", mediaFolder + "/stereo.wav"} + codec + QStringList{file});
    return run.exitCode == 0 ? ReadBytes(file) : QByteArray();
}

QByteArray BadSourceBytes(BadSource kind, const QByteArray &mp3, const QString &mediaFolder)
{
    switch (kind) {
    // What a broken download or a careless tagger leaves before the first frame.
    case BadSource::JunkFirst: return QByteArray("not audio yet\n").repeated(300) + mp3;
    case BadSource::Wav: return ReadBytes(mediaFolder + QStringLiteral("/stereo.wav"));
    case BadSource::Flac: return OtherFormat(mediaFolder, QStringLiteral("flac"), {"-c:a", "flac"});
    case BadSource::Ogg: return OtherFormat(mediaFolder, QStringLiteral("ogg"), {"-c:a", "libvorbis"});
    case BadSource::ZeroBytes: return {};
    case BadSource::TruncatedInAFrame: return mp3.left(mp3.size() / 2 + 77);
    case BadSource::Text: return QByteArray("just some text, no sound\n").repeated(200);
    case BadSource::RandomBytes: {
        QRandomGenerator random(20240917);
        QByteArray bytes(64 * 1024, '\0');
        for (char &byte : bytes)
            byte = char(random.bounded(256));
        return bytes;
    }
    case BadSource::AlbumArt: return Id3TagWithPicture(1024 * 1024) + mp3;
    // A download that a client had reserved space for and never finished.
    case BadSource::ZeroTail: return mp3 + QByteArray(256 * 1024, '\0');
    }
    return {};
}

/** The file has the given size and at least 1 MB of it is holes, taking no space. */
bool IsSparse(const QString &path, qint64 size)
{
    struct stat status
    { };
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && status.st_size == size
        && qint64(status.st_blocks) * 512 <= size - (1 << 20);
}
} // namespace

class BadInputMatrixTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void badSourceLosesNothing_data();
    void badSourceLosesNothing();
    void noiseNamedMp3IsRefused();
    void vanishingPathsLoseNothing_data();
    void vanishingPathsLoseNothing();
    void unusualNamesConvert_data();
    void unusualNamesConvert();
    void sparseSourcesStaySparse();
    void tenThousandItemsFinishAndReport();

private:
    QTemporaryDir mediaFolder_;
    MatrixMedia media_;
};

void BadInputMatrixTest::initTestCase()
{
    QVERIFY(mediaFolder_.isValid());
    QVERIFY(media_.make(mediaFolder_.path()));
}

void BadInputMatrixTest::badSourceLosesNothing_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("reason"); // empty: converts to the audio that lame can decode of it

    const QString notMp3 = FailureReason::NotMp3;
    QTest::newRow("zero bytes") << int(BadSource::ZeroBytes) << notMp3;
    QTest::newRow("truncated in a frame") << int(BadSource::TruncatedInAFrame) << QString();
    QTest::newRow("text") << int(BadSource::Text) << notMp3;
    QTest::newRow("random bytes") << int(BadSource::RandomBytes) << notMp3;
    QTest::newRow("1 MB album art in the ID3 tag") << int(BadSource::AlbumArt) << QString();
    QTest::newRow("256 KB of zeros after the audio") << int(BadSource::ZeroTail) << QString();
    QTest::newRow("text before the first frame") << int(BadSource::JunkFirst) << QString();
    QTest::newRow("WAV named .mp3") << int(BadSource::Wav) << notMp3;
    QTest::newRow("FLAC named .mp3") << int(BadSource::Flac) << notMp3;
    QTest::newRow("Ogg Vorbis named .mp3") << int(BadSource::Ogg) << notMp3;
}

void BadInputMatrixTest::badSourceLosesNothing()
{
    QFETCH(int, kind);
    QFETCH(QString, reason);
    const bool converts = reason.isEmpty();

    MatrixScene scene;
    const QString music = scene.path("music");
    const QString bad = music + "/bad.mp3";
    QVERIFY(Copy(media_.stereoMp3, music + "/first.mp3"));
    const QByteArray badBytes = BadSourceBytes(BadSource(kind), ReadBytes(media_.stereoMp3), mediaFolder_.path());
    QVERIFY(kind == int(BadSource::ZeroBytes) || !badBytes.isEmpty());
    QVERIFY(WriteBytes(bad, badBytes));
    QVERIFY(Copy(media_.monoMp3, music + "/last.mp3"));
    QVERIFY(WriteBytes(music + "/first.aac", EarlierResult));
    QVERIFY(WriteBytes(music + "/bad.aac", EarlierResult));
    const QStringList list{music + "/first.mp3", bad, music + "/last.mp3"};
    const FileSnapshot sources(list);
    const qint64 decodable = DecodedFrames(bad, MatrixMedia::Stereo.channels);

    scene.load(MatrixScene::BesideOriginal);
    scene.drop(list);
    scene.start();

    QCOMPARE(scene.f.dialogs.errorTexts(), QStringList());
    QCOMPARE(scene.f.dialogs.messageTexts(),
             QStringList{ClosingMessage(3, converts ? QList<FailedItem>() : FailedAs({bad}, reason))});
    QCOMPARE(sources.changed(), QString());
    QCOMPARE(ConversionProblem(music + "/first.aac", MatrixMedia::Stereo), QString());
    QCOMPARE(ConversionProblem(music + "/last.aac", MatrixMedia::Mono), QString());
    if (converts)
        QCOMPARE(ConversionProblem(music + "/bad.aac", MatrixMedia::Stereo, decodable), QString());
    else
        QCOMPARE(ReadBytes(music + "/bad.aac"), EarlierResult);
    QCOMPARE(EntriesOf(music), (QStringList{"bad.aac", "bad.mp3", "first.aac", "first.mp3", "last.aac", "last.mp3"}));
    QCOMPARE(EntriesOf(scene.temp), QStringList{"audio.mp3"});
    CheckStillUsable(scene, list, media_);
}

void BadInputMatrixTest::noiseNamedMp3IsRefused()
{
    // Megabytes of noise hold MPEG frame headers that chain by chance: 20 s of 44.1 kHz
    // stereo pink noise as WAV (3.5 MB), at three levels so the bytes differ.
    MatrixScene scene;
    const QString music = scene.path("music");
    QStringList noise;
    for (const char *level : {"1.0", "0.5", "0.1"}) {
        const QString file = QStringLiteral("%1/noise %2.mp3").arg(music, level);
        QVERIFY(QDir().mkpath(music));
        const ProcessResult made = RunProcess(
            "sox", {"-R", "-n", "-r", "44100", "-c", "2", "-t", "wav", file, "synth", "20", "pinknoise", "vol", level});
        QVERIFY2(made.exitCode == 0 && QFileInfo(file).size() > 3000000, made.standardError.constData());
        noise << file;
    }
    QVERIFY(Copy(media_.stereoMp3, music + "/good.mp3"));

    scene.load(MatrixScene::BesideOriginal);
    scene.drop(noise + QStringList{music + "/good.mp3"});
    scene.start();

    QCOMPARE(scene.f.dialogs.errorTexts(), QStringList());
    QCOMPARE(scene.lastMessage(), ClosingMessage(4, FailedAs(noise, FailureReason::NotMp3)));
    QCOMPARE(ConversionProblem(music + "/good.aac", MatrixMedia::Stereo), QString());
    QCOMPARE(EntriesOf(music).filter(".aac"), QStringList{"good.aac"});
    QCOMPARE(EntriesOf(scene.temp), QStringList{"audio.mp3"});
}

void BadInputMatrixTest::vanishingPathsLoseNothing_data()
{
    QTest::addColumn<QString>("change"); // what the user does to the file system
    QTest::addColumn<int>("when"); // at the start of this item; 0: before the run
    QTest::addColumn<int>("option");
    QTest::addColumn<QList<int>>("failed"); // items reported as not converted
    QTest::addColumn<QString>("reason"); // why

    const QString unreadable = FailureReason::Unreadable(ENOENT);
    const QString noFolder = FailureReason::NotWritten(QStringLiteral("the folder does not exist"));
    QTest::newRow("source deleted after it was listed")
        << "source 2 deleted" << 0 << int(MatrixScene::ToFolder) << QList<int>{2} << unreadable;
    QTest::newRow("source deleted during the run")
        << "source 2 deleted" << 2 << int(MatrixScene::BesideOriginal) << QList<int>{2} << unreadable;
    QTest::newRow("source replaced by a folder during the run")
        << "source 2 becomes a folder" << 1 << int(MatrixScene::BesideOriginal) << QList<int>{2}
        << FailureReason::Unreadable(EISDIR);
    QTest::newRow("output folder deleted during the run")
        << "output folder deleted" << 2 << int(MatrixScene::ToFolder) << QList<int>{2, 3} << noFolder;
    QTest::newRow("output folder replaced by a file during the run")
        << "output folder becomes a file" << 3 << int(MatrixScene::ToFolder) << QList<int>{3} << noFolder;
}

void BadInputMatrixTest::vanishingPathsLoseNothing()
{
    QFETCH(QString, change);
    QFETCH(int, when);
    QFETCH(int, option);
    QFETCH(QList<int>, failed);
    QFETCH(QString, reason);

    MatrixScene scene;
    const QString out = scene.path("out");
    QVERIFY(QDir().mkpath(out));
    const QStringList list{scene.path("a/one.mp3"), scene.path("b/two.mp3"), scene.path("c/three.mp3")};
    const SineWav tones[] = {MatrixMedia::Stereo, MatrixMedia::Mono, MatrixMedia::Stereo};
    for (int i = 0; i < 3; ++i)
        QVERIFY(Copy(i == 1 ? media_.monoMp3 : media_.stereoMp3, list[i]));
    const FileSnapshot kept({list[0], list[2]});
    const bool toFolder = option == MatrixScene::ToFolder;
    auto destination = [&](int index) { return ConversionRun::Destination(list[index - 1], toFolder, !toFolder, out); };
    // Each item's destination holds an earlier result that a failed item must keep.
    for (int index : failed)
        QVERIFY(WriteBytes(destination(index), EarlierResult));

    auto act = [&] {
        if (change == "source 2 deleted")
            QVERIFY(QFile::remove(list[1]));
        else if (change == "source 2 becomes a folder")
            QVERIFY(QFile::remove(list[1]) && QDir().mkpath(list[1]));
        else if (change == "output folder deleted")
            QVERIFY(QDir(out).removeRecursively());
        else if (change == "output folder becomes a file")
            QVERIFY(QDir(out).removeRecursively() && WriteBytes(out, "a file now"));
    };

    scene.load(MatrixScene::SaveOption(option), out);
    scene.drop(list);
    if (when == 0)
        act();
    else
        OnEachItem(*scene.f.form, [&](int index) {
            if (index == when)
                act();
        });
    scene.start();

    QStringList failedSources;
    for (int index : failed)
        failedSources << list[index - 1];
    QCOMPARE(scene.f.dialogs.errorTexts(), QStringList());
    QCOMPARE(scene.f.dialogs.messageTexts(), QStringList{ClosingMessage(3, FailedAs(failedSources, reason))});
    QCOMPARE(kept.changed(), QString());
    const bool outputGone = change.startsWith("output folder");
    for (int index = 1; index <= 3; ++index) {
        if (failed.contains(index)) {
            // Where the destination's folder went away, nothing may bring it back.
            if (outputGone)
                QVERIFY2(!QFileInfo(destination(index)).exists(), qPrintable(destination(index)));
            else
                QCOMPARE(ReadBytes(destination(index)), EarlierResult);
        } else if (!outputGone) {
            QCOMPARE(ConversionProblem(destination(index), tones[index - 1]), QString());
        }
    }
    if (change == "output folder becomes a file")
        QCOMPARE(ReadBytes(out), QByteArray("a file now"));
    if (change == "source 2 becomes a folder")
        QCOMPARE(EntriesOf(list[1]), QStringList());
    QCOMPARE(EntriesOf(scene.temp), QStringList{"audio.mp3"});
    CheckStillUsable(scene, list, media_);
}

void BadInputMatrixTest::unusualNamesConvert_data()
{
    QTest::addColumn<QString>("name"); // used for the source's folder and file, TEMP and the output folder

    QTest::newRow("spaces") << "two  spaces and a tab\there";
    QTest::newRow("quotes") << "it's \"quoted\"";
    QTest::newRow("dollar and backticks") << "$HOME `id` $(id) ${x}";
    QTest::newRow("newline") << "first line\nsecond line";
    QTest::newRow("non-Latin letters") << "Ωμέγα 音楽 ✓ 🎵";
    QTest::newRow("backslash, percent and glob") << "back\\slash 100% *?[a]";
    QTest::newRow("leading dash and semicolon") << "-rf; rm -rf x &";
}

void BadInputMatrixTest::unusualNamesConvert()
{
    QFETCH(QString, name);

    MatrixScene scene("temp " + name);
    const QString out = scene.path("out " + name);
    QVERIFY(QDir().mkpath(out));
    const QString source = scene.path(name + "/" + name + ".mp3");
    QVERIFY(Copy(media_.stereoMp3, source));
    // A file the script would hit if a name broke out of its quotes.
    QVERIFY(WriteBytes(scene.path("x"), "bystander"));

    scene.load(MatrixScene::ToFolder, out);
    scene.drop({source});
    scene.start();

    QCOMPARE(scene.f.dialogs.errorTexts(), QStringList());
    QCOMPARE(scene.f.dialogs.messageTexts(), QStringList{"Done."});
    QCOMPARE(ConversionProblem(out + "/" + name + ".aac", MatrixMedia::Stereo), QString());
    QCOMPARE(EntriesOf(out), QStringList{name + ".aac"});
    QCOMPARE(ReadBytes(source), ReadBytes(media_.stereoMp3));
    QCOMPARE(ReadBytes(scene.path("x")), QByteArray("bystander"));
    QCOMPARE(EntriesOf(scene.temp), QStringList{"audio.mp3"});
    CheckStillUsable(scene, {source}, media_);
}

void BadInputMatrixTest::sparseSourcesStaySparse()
{
    // A gigabyte that holds nothing: lame reads all of it looking for a frame (about
    // 25 s here) and gives up; the staged copy and the marker must not take the space.
    MatrixScene scene;
    const QString music = scene.path("music");
    const QString huge = music + "/huge.mp3";
    const QString patchy = music + "/patchy.mp3";
    QVERIFY(Copy(media_.monoMp3, music + "/small.mp3"));
    {
        QFile file(huge);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(qint64(1) << 30));
    }
    QVERIFY(IsSparse(huge, qint64(1) << 30));
    // Holes around the audio: the copy must hold the same bytes in the same places. The hole
    // before it is an ID3v2 tag's padding (zeros, as taggers leave room), so FFmpeg's probe,
    // which reads past the tag, still takes the file for MP3.
    {
        constexpr int TagSize = 2 << 20;
        QFile file(patchy);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const char header[10] = {'I',
                                 'D',
                                 '3',
                                 4,
                                 0,
                                 0,
                                 char((TagSize >> 21) & 0x7F),
                                 char((TagSize >> 14) & 0x7F),
                                 char((TagSize >> 7) & 0x7F),
                                 char(TagSize & 0x7F)};
        QVERIFY(file.write(header, sizeof header) == sizeof header);
        QVERIFY(file.seek(sizeof header + TagSize));
        QVERIFY(file.write(ReadBytes(media_.stereoMp3)) > 0);
        QVERIFY(file.resize(file.size() + (16 << 10)));
    }
    QVERIFY(WriteBytes(music + "/huge.aac", EarlierResult));
    const QStringList list{music + "/small.mp3", huge, patchy};
    const qint64 patchyFrames = DecodedFrames(patchy, MatrixMedia::Stereo.channels);

    scene.load(MatrixScene::BesideOriginal);
    scene.drop(list);
    bool hugeStagedSparse = false;
    OnEachItem(*scene.f.form, [&](int index) {
        if (index == 3)
            hugeStagedSparse = IsSparse(scene.temp + "/audio.mp3", qint64(1) << 30);
    });
    scene.start();

    QCOMPARE(scene.f.dialogs.errorTexts(), QStringList());
    QCOMPARE(scene.f.dialogs.messageTexts(), QStringList{ClosingMessage(3, FailedAs({huge}, FailureReason::NotMp3))});
    QCOMPARE(ConversionProblem(music + "/small.aac", MatrixMedia::Mono), QString());
    QCOMPARE(ReadBytes(music + "/huge.aac"), EarlierResult);
    QCOMPARE(ConversionProblem(music + "/patchy.aac", MatrixMedia::Stereo, patchyFrames), QString());
    QVERIFY(hugeStagedSparse);
    QVERIFY(IsSparse(huge, qint64(1) << 30));
    // The last staged source stays behind.
    QCOMPARE(EntriesOf(scene.temp), QStringList{"audio.mp3"});
    QVERIFY(IsSparse(scene.temp + "/audio.mp3", QFileInfo(patchy).size()));
    QVERIFY(ReadBytes(scene.temp + "/audio.mp3") == ReadBytes(patchy));
    CheckStillUsable(scene, list, media_);
}

void BadInputMatrixTest::tenThousandItemsFinishAndReport()
{
    // Every thousandth item is a real file; the others were listed and are gone.
    MatrixScene scene;
    const QString out = scene.path("out");
    QVERIFY(QDir().mkpath(out));
    QStringList list;
    QStringList missing;
    QStringList present;
    for (int i = 0; i < 10000; ++i) {
        const QString source = scene.path(QStringLiteral("music/%1.mp3").arg(i, 5, 10, QLatin1Char('0')));
        list << source;
        if (i % 1000 == 0) {
            QVERIFY(Copy(media_.monoMp3, source));
            present << source;
        } else {
            missing << source;
        }
    }

    scene.load(MatrixScene::ToFolder, out);
    scene.drop(list);
    QCOMPARE(scene.f.form->fileList().count(), 10000);
    scene.start();

    QCOMPARE(scene.f.dialogs.errorTexts(), QStringList());
    const QString done = scene.lastMessage();
    // The message names ten; every one is listed in a file in TEMP, which the message names.
    const QList<FailedItem> failed = FailedAs(missing, FailureReason::Unreadable(ENOENT));
    const QString fullList = scene.temp + "/tallowmere-not-converted.txt";
    QCOMPARE(done, ClosingMessage(10000, failed, 0, fullList));
    QVERIFY2(done.contains("9990 of 10000") && done.contains("... and 9980 more") && done.endsWith(fullList),
             qPrintable(done));
    QCOMPARE(QString::fromUtf8(ReadBytes(fullList)), FailedItemsList(failed));
    QCOMPARE(EntriesOf(out).size(), present.size());
    for (const QString &source : std::as_const(present))
        QCOMPARE(ConversionProblem(out + "/" + QFileInfo(source).completeBaseName() + ".aac", MatrixMedia::Mono),
                 QString());
    // The last item was gone, so no staged copy stays behind; the full list does.
    QCOMPARE(EntriesOf(scene.temp), QStringList{"tallowmere-not-converted.txt"});
    CheckStillUsable(scene, list, media_);
}

QTEST_MAIN(BadInputMatrixTest)
#include "bad_input_matrix_test.moc"
