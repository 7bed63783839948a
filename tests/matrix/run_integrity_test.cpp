// SPDX-License-Identifier: GPL-3.0-or-later
// "Done." only when it is true: every item converted exactly once and whole, through the
// real window and the real tools, while the user acts on the list during the run and
// while the tools deliver less than the source holds.
#include "driver_client.h"
#include "matrix_scene.h"

#include "convert/adts_scan.h"
#include "filelist/file_list_model.h"
#include "support/conversion_checks.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

namespace {
// A 32 kHz mono tone of 1.5 s (rate, channels, seconds, as the 4 s at 22.05 kHz part below reads).
// It differs from both MatrixMedia tones, so a result made from the wrong one of three sources
// fails ConversionProblem.
constexpr SineWav Third{32000, 1, 1.5};
// Handed to ListView1_KeyDown to remove the selected item while a run is going.
constexpr int DeleteKeyCode = 46;
} // namespace

// Each slot builds a MatrixScene, loads it, drops sources and starts, then checks the error box,
// the closing message and each result. Most slots also check that TEMP ends with nothing but the
// staged audio.mp3.
class RunIntegrityTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void aSampleRateChangeIsNamedNotShortened();
    void aShortResultIsNeverDelivered();
    void aStuckToolIsEndedAndNamed();
    void anEncoderEndedForItsLimitLeavesOnlyTheStagedCopy();
    void aThreeHourLowRateFileConvertsWhole();
    void carryingTheFirstItemConvertsEachOnce();
    void addingDeletingAndClearingDuringARunChangeOnlyTheList();
    void aRelativeTempFolderWorks();
    void aResultNameIsNeverTakenTwiceInOneRun();

private:
    /** Three sources of different formats in one folder, and their tones. */
    QStringList threeSources(MatrixScene &scene, const QString &folder);

    // Made once in initTestCase and shared by every slot; each slot copies from it into its own
    // scene.
    QTemporaryDir mediaFolder_;
    MatrixMedia media_;
    // The Third tone as an MP3, made next to the shared media.
    QString thirdMp3_;
};

// Media is made once here rather than per slot; the Third tone is written as WAV and then encoded,
// since scenes take MP3 sources.
void RunIntegrityTest::initTestCase()
{
    QVERIFY(mediaFolder_.isValid());
    QVERIFY(media_.make(mediaFolder_.path()));
    thirdMp3_ = mediaFolder_.filePath("third.mp3");
    QVERIFY(WriteBytes(mediaFolder_.filePath("third.wav"), SineWavBytes(Third)));
    QVERIFY(EncodeMp3(mediaFolder_.filePath("third.wav"), thirdMp3_));
}

// A is stereo, B is mono and C is Third, so a swap between items shows in any result. The && chain
// stops at the first failed copy; callers must check for the empty list.
QStringList RunIntegrityTest::threeSources(MatrixScene &scene, const QString &folder)
{
    const QStringList sources{scene.path(folder + "/A.mp3"), scene.path(folder + "/B.mp3"),
                              scene.path(folder + "/C.mp3")};
    const bool copied
        = Copy(media_.stereoMp3, sources[0]) && Copy(media_.monoMp3, sources[1]) && Copy(thirdMp3_, sources[2]);
    return copied ? sources : QStringList();
}

void RunIntegrityTest::aSampleRateChangeIsNamedNotShortened()
{
    // Two files joined end to end: 3 s at 44.1 kHz, then 4 s at 22.05 kHz. The decoder
    // stops at the change; what it delivers is not passed off as the whole file.
    MatrixScene scene;
    const QString joined = scene.path("music/joined.mp3");
    QVERIFY(Copy(media_.monoMp3, scene.path("music/good.mp3")));
    QVERIFY(WriteBytes(scene.path("part.wav"), SineWavBytes({22050, 2, 4.0})));
    QVERIFY(EncodeMp3(scene.path("part.wav"), scene.path("part.mp3")));
    // Byte-joining the two MP3s makes one file whose rate changes after the first part.
    QVERIFY(WriteBytes(joined, ReadBytes(media_.stereoMp3) + ReadBytes(scene.path("part.mp3"))));
    // A stale result beside the source shows that a partial decode does not replace what was
    // there.
    QVERIFY(WriteBytes(scene.path("music/joined.aac"), "earlier result"));

    scene.load(MatrixScene::BesideOriginal);
    scene.drop({joined, scene.path("music/good.mp3")});
    scene.start();

    QCOMPARE(scene.f.dialogs.errorTexts(), QStringList());
    // Two items, one of them named as only partly converted; the good file still converts.
    QCOMPARE(scene.lastMessage(), ClosingMessage(2, FailedAs({joined}, FailureReason::OnlyPart)));
    QCOMPARE(ReadBytes(scene.path("music/joined.aac")), QByteArray("earlier result"));
    QCOMPARE(ConversionProblem(scene.path("music/good.aac"), MatrixMedia::Mono), QString());
    // Staging files and hidden outputs are gone; only the last staged copy stays.
    QCOMPARE(EntriesOf(scene.temp), QStringList{"audio.mp3"});
}

void RunIntegrityTest::aShortResultIsNeverDelivered()
{
    // An encoder that stops three frames short of the end.
    MatrixScene scene;
    const QString source = scene.path("music/a.mp3");
    QVERIFY(Copy(media_.stereoMp3, source));
    QVERIFY(WriteBytes(scene.path("music/a.aac"), "earlier result"));
    // AAC frames hold 1024 samples, so adding 1023 rounds up: for 10000 samples, (10000 + 1023) /
    // 1024 = 10 frames, and the script stops at 7.
    const qint64 frames = (SineWavFrames(MatrixMedia::Stereo) + 1023) / 1024;
    // A replacement aacenc in TEMP runs ffmpeg with a frame cap and writes next to its input,
    // swapping .wav for .aac.
    QVERIFY(WriteBytes(scene.temp + "/aacenc",
                       QByteArray("#!/bin/sh\nexec ffmpeg -v error -i \"$1\" -c:a aac -frames:a ")
                           + QByteArray::number(frames - 3) + " \"${1%.wav}.aac\"\n"));
    // Owner-only and the user's own, so the program runs it as it is instead of replacing it.
    QVERIFY(QFile::setPermissions(scene.temp + "/aacenc", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    scene.load(MatrixScene::BesideOriginal);
    scene.drop({source});
    scene.start();

    QCOMPARE(scene.f.dialogs.errorTexts(), QStringList());
    QCOMPARE(scene.lastMessage(), ClosingMessage(1, FailedAs({source}, FailureReason::OnlyPart)));
    QCOMPARE(ReadBytes(scene.path("music/a.aac")), QByteArray("earlier result"));
    QCOMPARE(EntriesOf(scene.temp), QStringList{"audio.mp3"});
}

void RunIntegrityTest::aStuckToolIsEndedAndNamed()
{
    // A decoder that hangs on one file, as lame does on megabytes of junk after the audio.
    MatrixScene scene;
    // Room for a healthy file under the sanitizers on a busy machine; the stuck one sleeps far longer.
    scene.f.services.conversion.timeLimitMilliseconds = 10000;
    scene.f.services.conversion.timeLimitMillisecondsPerAudioMinute = 0;
    const QStringList sources = threeSources(scene, "music");
    QVERIFY(!sources.isEmpty());
    // Trailing zero bytes stand for the junk after the audio, and they make B's bytes unlike A's
    // or C's for the cmp below.
    QVERIFY(WriteBytes(sources[1], ReadBytes(sources[1]) + QByteArray(4096, '\0')));
    const QString lame = QStandardPaths::findExecutable("lame");
    QVERIFY(!lame.isEmpty());
    // The wrapper sleeps 120 s only when its second argument matches B byte for byte; every other
    // input goes to the real lame.
    QVERIFY(WriteBytes(scene.temp + "/lame",
                       "#!/bin/sh\n"
                       "if cmp -s \"$2\" '"
                           + QFile::encodeName(sources[1])
                           + "'; then exec sleep 120; fi\n"
                             "exec '"
                           + QFile::encodeName(lame) + "' \"$@\"\n"));
    QVERIFY(QFile::setPermissions(scene.temp + "/lame", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    scene.load(MatrixScene::BesideOriginal);
    scene.drop(sources);
    scene.start();

    QCOMPARE(scene.f.dialogs.errorTexts(), QStringList());
    // All three are counted, with only B named as too slow; A and C still convert.
    QCOMPARE(scene.lastMessage(), ClosingMessage(3, FailedAs({sources[1]}, FailureReason::TookTooLong)));
    QCOMPARE(ConversionProblem(scene.path("music/A.aac"), MatrixMedia::Stereo), QString());
    QCOMPARE(ConversionProblem(scene.path("music/C.aac"), Third), QString());
    QVERIFY(!QFile::exists(scene.path("music/B.aac")));
    // The sleeping tool was ended, not left running in TEMP.
    QCOMPARE(ProcessesWorkingIn(scene.temp), QList<int>());
    QCOMPARE(EntriesOf(scene.temp), QStringList{"audio.mp3"});
}

void RunIntegrityTest::anEncoderEndedForItsLimitLeavesOnlyTheStagedCopy()
{
    // A decoder that hands the encoder 30 minutes of audio at once; the encoder is ended
    // part-way through, while it writes its unfinished output under a hidden name.
    MatrixScene scene;
    scene.f.services.conversion.timeLimitMilliseconds = 4000;
    scene.f.services.conversion.timeLimitMillisecondsPerAudioMinute = 0;
    const QString source = scene.path("music/a.mp3");
    QVERIFY(Copy(media_.monoMp3, source));
    const QString wav = scene.path("long.wav");
    // sox makes 1800 s (30 minutes) of 8 kHz 16-bit mono, far more than 4 s allows to encode.
    QVERIFY(RunProcess("sox", {"-n", "-r", "8000", "-c", "1", "-b", "16", wav, "synth", "1800", "sine", "440"}).exitCode
            == 0);
    // The fake decoder ignores its input and copies the long WAV to its third argument, so the
    // encoder gets 30 minutes however short the source is.
    QVERIFY(WriteBytes(scene.temp + "/lame", "#!/bin/sh\ncp '" + QFile::encodeName(wav) + "' \"$3\"\n"));
    QVERIFY(QFile::setPermissions(scene.temp + "/lame", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QStringList seen;
    QTimer watch;
    // Every 5 ms, records hidden .audio.aac.* names, as evidence that the encoder had begun its
    // output before the limit ended it.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (const QString &name : EntriesOf(scene.temp))
            if (name.startsWith(".audio.aac.") && !seen.contains(name))
                seen << name;
    });
    watch.start(5);

    scene.load(MatrixScene::BesideOriginal);
    scene.drop({source});
    scene.start();

    QCOMPARE(scene.lastMessage(), ClosingMessage(1, FailedAs({source}, FailureReason::TookTooLong)));
    QVERIFY2(!seen.isEmpty(), "the encoder never began its output: the limit struck too early to show anything");
    QCOMPARE(ProcessesWorkingIn(scene.temp), QList<int>());
    // The hidden partial output is removed along with the tools, and no result is written beside
    // the source.
    QCOMPARE(EntriesOf(scene.temp), QStringList{"audio.mp3"});
    QVERIFY(!QFile::exists(scene.path("music/a.aac")));
}

void RunIntegrityTest::aThreeHourLowRateFileConvertsWhole()
{
    // An audiobook: 3 hours at 8 kbit/s, 8 kHz mono (10.8 MB), under the default limit. Made
    // cheaply from 10 s encoded once without a gapless header and repeated: its frames join.
    MatrixScene scene;
    QVERIFY(RunProcess("sox",
                       {"-n", "-r", "8000", "-c", "1", "-b", "16", scene.path("ten.wav"), "synth", "10", "sine", "300"})
                .exitCode
            == 0);
    // With -t and no tag frame, repeated copies of the file join into one frame stream.
    QVERIFY(EncodeMp3(scene.path("ten.wav"), scene.path("ten.mp3"), {"-t", "-b", "8", "--resample", "8"}));
    const QByteArray chunk = ReadBytes(scene.path("ten.mp3"));
    // MPEG 2.5 layer III frame size is 72 × bitrate / rate = 72 × 8000 / 8000 = 72 bytes, each
    // holding 576 samples.
    constexpr int FrameBytes = 72; // 8 kbit/s at 8 kHz, MPEG 2.5 layer III
    constexpr int FrameSamples = 576;
    // A whole number of frames means no stray bytes sit between the copies once repeated.
    QVERIFY(!chunk.isEmpty() && chunk.size() % FrameBytes == 0);
    const QString source = scene.path("music/book.mp3");
    QVERIFY(QDir().mkpath(scene.path("music")));
    // 3 × 360 copies of 10 s give 10800 s, that is three hours.
    QVERIFY(WriteBytes(source, chunk.repeated(3 * 360)));
    // Counted from frames, not from 10 s × 8000, because the encoder pads to whole frames.
    const qint64 sourceSamples = qint64(chunk.size() / FrameBytes) * FrameSamples * 3 * 360;

    scene.load(MatrixScene::BesideOriginal);
    scene.drop({source});
    scene.start();

    QCOMPARE(scene.lastMessage(), QString("Done."));
    const AdtsScan result = ScanAdtsFile(scene.path("music/book.aac"));
    QCOMPARE(result.sampleRate, 8000);
    // Two AAC frames (2048 samples) of slack for encoder priming and padding; a cut-off result
    // would miss far more.
    QVERIFY2(qAbs(result.samples - sourceSamples) <= 2 * 1024,
             qPrintable(QStringLiteral("%1 samples of %2").arg(result.samples).arg(sourceSamples)));
    QCOMPARE(EntriesOf(scene.temp), QStringList{"audio.mp3"});
}

void RunIntegrityTest::carryingTheFirstItemConvertsEachOnce()
{
    MatrixScene scene;
    const QString out = scene.path("out");
    QVERIFY(QDir().mkpath(out));
    const QStringList sources = threeSources(scene, "music");
    QVERIFY(!sources.isEmpty());
    scene.load(MatrixScene::ToFolder, out);
    scene.drop(sources);

    // During item 1 the user carries A down past B and C, as with the mouse.
    auto *view = scene.f.control<QTreeView>("ListView1");
    // The row's centre in viewport coordinates, where the mouse events are sent.
    auto centreOf = [&](int row) { return view->visualRect(scene.f.form->fileList().index(row)).center(); };
    // Acts only when item 1 begins, so the drag happens once, in the middle of the run.
    OnEachItem(*scene.f.form, [&](int index) {
        if (index != 1)
            return;
        // Press on A, move through B to C and release: A lands at the end of the list.
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, centreOf(0));
        QTest::mouseMove(view->viewport(), centreOf(1));
        QTest::mouseMove(view->viewport(), centreOf(2));
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, centreOf(2));
    });
    scene.start();

    // The list shows the move, yet each source converted exactly once into its own result.
    QCOMPARE(scene.f.form->fileList().texts(), (QStringList{sources[1], sources[2], sources[0]}));
    QCOMPARE(scene.f.dialogs.errorTexts(), QStringList());
    QCOMPARE(scene.lastMessage(), QString("Done."));
    QCOMPARE(ConversionProblem(out + "/A.aac", MatrixMedia::Stereo), QString());
    QCOMPARE(ConversionProblem(out + "/B.aac", MatrixMedia::Mono), QString());
    QCOMPARE(ConversionProblem(out + "/C.aac", Third), QString());
}

void RunIntegrityTest::addingDeletingAndClearingDuringARunChangeOnlyTheList()
{
    MatrixScene scene;
    const QString out = scene.path("out");
    QVERIFY(QDir().mkpath(out));
    const QStringList sources = threeSources(scene, "music");
    QVERIFY(!sources.isEmpty());
    QVERIFY(Copy(media_.monoMp3, scene.path("more/D.mp3")) && Copy(media_.monoMp3, scene.path("more/E.mp3")));
    scene.load(MatrixScene::ToFolder, out);
    scene.drop(sources);

    OnEachItem(*scene.f.form, [&](int index) {
        if (index != 1)
            return;
        // Queued answers for the add prompts: the type and then the folder, used up by
        // PushButton3_Click.
        scene.f.dialogs.inputAnswers.push_back("mp3");
        scene.f.dialogs.folderAnswers.push_back(scene.path("more"));
        scene.f.form->PushButton3_Click();
        // The run is still going: the list stays as the add left it.
        scene.f.control<QTreeView>("ListView1")->setCurrentIndex(scene.f.form->fileList().index(0));
        scene.f.form->ListView1_KeyDown(DeleteKeyCode);
        // All three actions happen while item 1 is converting.
        scene.f.form->PushButton7_Click();
    });
    scene.start();

    QCOMPARE(scene.f.dialogs.errorTexts(), QStringList());
    QCOMPARE(scene.lastMessage(), QString("Done."));
    // The list ends as the add left it; the delete and PushButton7_Click did not change it.
    QCOMPARE(scene.f.form->fileList().texts(),
             (sources + QStringList{scene.path("more/D.mp3"), scene.path("more/E.mp3")}));
    // D and E were added during the run but are not converted in it; only the three first sources
    // are.
    QCOMPARE(EntriesOf(out), (QStringList{"A.aac", "B.aac", "C.aac"}));
    QCOMPARE(ConversionProblem(out + "/A.aac", MatrixMedia::Stereo), QString());
    QCOMPARE(ConversionProblem(out + "/B.aac", MatrixMedia::Mono), QString());
    QCOMPARE(ConversionProblem(out + "/C.aac", Third), QString());
    // The pointer is back to Default once the run ends.
    QCOMPARE(scene.f.form->mousePointer(), MousePointer::Default);
}

void RunIntegrityTest::aRelativeTempFolderWorks()
{
    MatrixScene scene;
    const QString source = scene.path("music/a.mp3");
    QVERIFY(Copy(media_.stereoMp3, source));
    QVERIFY(QDir().mkpath(scene.path("tmp")));
    const QString before = QDir::currentPath();
    // TEMP "tmp" is resolved against the working directory, so it must be the scene root; the
    // guard puts the old one back even when a check returns early.
    QVERIFY(QDir::setCurrent(scene.root()));
    const auto restore = qScopeGuard([&] { QDir::setCurrent(before); });
    ScopedEnvironment relative("TEMP", "tmp");

    scene.load(MatrixScene::BesideOriginal);
    scene.drop({source});
    scene.start();

    QCOMPARE(scene.f.dialogs.errorTexts(), QStringList());
    QCOMPARE(scene.lastMessage(), QString("Done."));
    QCOMPARE(ConversionProblem(scene.path("music/a.aac"), MatrixMedia::Stereo), QString());
    // The staged copy in root/tmp shows the relative folder was used.
    QCOMPARE(EntriesOf(scene.path("tmp")), QStringList{"audio.mp3"});
}

void RunIntegrityTest::aResultNameIsNeverTakenTwiceInOneRun()
{
    // a/Song.mp3 and b/Song.mp3 into one folder; a/Song.mp3 listed twice. The file that
    // was there before the run is replaced; the first result of the run is not.
    MatrixScene scene;
    const QString out = scene.path("out");
    QVERIFY(QDir().mkpath(out));
    const QString first = scene.path("a/Song.mp3");
    const QString second = scene.path("b/Song.mp3");
    QVERIFY(Copy(media_.stereoMp3, first) && Copy(media_.monoMp3, second));
    QVERIFY(WriteBytes(out + "/Song.aac", "before the run"));
    scene.load(MatrixScene::ToFolder, out);
    // Items are a, b, then a again; b and both a entries all map to out/Song.aac.
    scene.drop({first, second, first});
    QByteArray firstResult;
    // At the start of item 2 the file holds what item 1 wrote, which replaced the file from before
    // the run.
    OnEachItem(*scene.f.form, [&](int index) {
        if (index == 2)
            firstResult = ReadBytes(out + "/Song.aac");
    });
    scene.start();

    QCOMPARE(scene.f.dialogs.errorTexts(), QStringList());
    // Only b's copy is named as clashing; the later a entry does not overwrite item 1's result
    // either.
    QCOMPARE(scene.lastMessage(), ClosingMessage(3, FailedAs({second}, FailureReason::SameResultName)));
    QCOMPARE(ConversionProblem(out + "/Song.aac", MatrixMedia::Stereo), QString());
    // Byte-equal to the snapshot, so no later item overwrote item 1's result.
    QCOMPARE(ReadBytes(out + "/Song.aac"), firstResult);
    QCOMPARE(EntriesOf(out), QStringList{"Song.aac"});
}

QTEST_MAIN(RunIntegrityTest)
#include "run_integrity_test.moc"
