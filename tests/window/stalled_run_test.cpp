// SPDX-License-Identifier: GPL-3.0-or-later
// The window keeps answering while a run waits on something outside it: a source that is a
// FIFO, a source on a mount whose daemon has stopped, and a question box left open while the
// tools work.
#include "form_fixture.h"

#include "convert/run_report.h"
#include "filelist/file_list_model.h"
#include "support/conversion_checks.h"
#include "support/exfat_file_system.h"
#include "support/media_helpers.h"
#include "support/scoped_environment.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

namespace {
const SineWav Tone{44100, 2, 3.0};
} // namespace

class StalledRunTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void aFifoIsRefusedAndTheRestConverts();
    void aStalledSourceEndsItsItemWhileTheWindowAnswers();
    void aQuestionBoxLeftOpenDoesNotCountAgainstTheTimeLimit();

private:
    /** A window whose run does not pause, saving into `out` below the fixture's root, TEMP there too. */
    void load(FormFixture &f);
    void clickStart(FormFixture &f) { QTest::mouseClick(f.control<QPushButton>("PushButton2"), Qt::LeftButton); }
    QString out(const FormFixture &f) const { return f.root.filePath("out"); }

    QTemporaryDir media_;
    QString toneMp3_;
};

void StalledRunTest::initTestCase()
{
    QVERIFY(media_.isValid());
    toneMp3_ = media_.filePath("tone.mp3");
    QVERIFY(MakeMp3(toneMp3_, Tone));
}

void StalledRunTest::load(FormFixture &f)
{
    QVERIFY(QDir(f.root.path()).mkpath("out"));
    QVERIFY(QDir(f.root.path()).mkpath("temp"));
    f.services.conversion.pauseMilliseconds = 0;
    f.store("Option1", "True");
    f.store("Option2", "False");
    f.store("Text1", out(f));
    f.load();
    f.form->show();
}

void StalledRunTest::aFifoIsRefusedAndTheRestConverts()
{
    FormFixture f;
    ScopedEnvironment temp("TEMP", f.root.filePath("temp"));
    const QString fifo = f.root.filePath("p.mp3");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString tone = f.root.filePath("tone.mp3");
    QVERIFY(Copy(toneMp3_, tone));
    load(f);
    f.form->fileList().append(QStringList{fifo, tone});
    clickStart(f);

    QCOMPARE(f.dialogs.errorTexts(), QStringList());
    QCOMPARE(f.dialogs.messageTexts(), QStringList{ClosingMessage(2, {{fifo, FailureReason::NotRegularFile}})});
    QCOMPARE(ConversionProblem(out(f) + "/tone.aac", Tone), QString());
    QVERIFY(!QFileInfo::exists(out(f) + "/p.aac"));
}

void StalledRunTest::aStalledSourceEndsItsItemWhileTheWindowAnswers()
{
    FormFixture f;
    ScopedEnvironment temp("TEMP", f.root.filePath("temp"));
    ExfatFileSystem stick(f.root.filePath("stick.img"), f.root.filePath("stick"), 16);
    QVERIFY2(stick.mounted(), qPrintable(stick.problem()));
    const QString stalled = f.root.filePath("stick/stalled.mp3");
    const QString tone = f.root.filePath("tone.mp3");
    QVERIFY(Copy(toneMp3_, stalled));
    QVERIFY(Copy(toneMp3_, tone));
    f.services.conversion.timeLimitMilliseconds = 2000;
    load(f);
    f.form->fileList().append(QStringList{stalled, tone});

    // While the stick does not answer, the window handles its events.
    bool answeredDuringTheStall = false;
    QTimer::singleShot(1000, f.form.get(), [&] { answeredDuringTheStall = true; });
    QVERIFY(stick.stall(true));
    clickStart(f);

    QVERIFY(answeredDuringTheStall);
    QCOMPARE(f.dialogs.errorTexts(), QStringList());
    QCOMPARE(f.dialogs.messageTexts(), QStringList{ClosingMessage(2, {{stalled, FailureReason::SourceStalled(2)}})});
    QCOMPARE(ConversionProblem(out(f) + "/tone.aac", Tone), QString());

    // Closed while it waits on the stick, the window ends at once and leaves TEMP as after a run.
    f.form->fileList().clear();
    f.form->fileList().append(QStringList{stalled});
    int closesDuringTheStall = -1;
    QTimer::singleShot(1000, f.form.get(), [&] {
        f.form->close();
        closesDuringTheStall = f.endProcessCalls;
    });
    clickStart(f);
    QCOMPARE(closesDuringTheStall, 1);
    QCOMPARE(EntriesOf(f.root.filePath("temp")), QStringList{"audio.mp3"});

    QVERIFY(stick.stall(false));
    QVERIFY(!QFileInfo::exists(out(f) + "/stalled.aac"));
}

void StalledRunTest::aQuestionBoxLeftOpenDoesNotCountAgainstTheTimeLimit()
{
    FormFixture f;
    const QString tempFolder = f.root.filePath("temp");
    ScopedEnvironment temp("TEMP", tempFolder);
    const QString tone = f.root.filePath("tone.mp3");
    QVERIFY(Copy(toneMp3_, tone));
    // Far more than the tools need for three seconds of audio, far less than the box stays open.
    f.services.conversion.timeLimitMilliseconds = 1500;
    f.services.conversion.timeLimitMillisecondsPerAudioMinute = 0;
    load(f);
    f.form->fileList().append(QStringList{tone});

    // Once the tools have begun (their decoded audio appears), a box opens and stays open for
    // four seconds: a nested event loop, as a modal dialog runs.
    bool boxShown = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, f.form.get(), [&] {
        if (boxShown || !QFileInfo::exists(tempFolder + "/audio.wav"))
            return;
        boxShown = true;
        QEventLoop box;
        QTimer::singleShot(4000, &box, &QEventLoop::quit);
        box.exec();
    });
    poll.start(5);
    clickStart(f);

    QVERIFY(boxShown);
    QCOMPARE(f.dialogs.messageTexts(), QStringList{"Done."});
    QCOMPARE(ConversionProblem(out(f) + "/tone.aac", Tone), QString());
}

QTEST_MAIN(StalledRunTest)
#include "stalled_run_test.moc"
