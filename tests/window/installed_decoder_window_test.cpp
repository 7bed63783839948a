// SPDX-License-Identifier: GPL-3.0-or-later
// The run's decoder is a copy of the installed lame, made when the run starts: through the real
// window, with the decoder's source path pointed at a program the test makes.
#include "form_fixture.h"

#include "base/error_trap.h"
#include "filelist/file_list_model.h"
#include "support/conversion_checks.h"
#include "support/media_helpers.h"
#include "support/scoped_environment.h"

#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {
const SineWav Mono{22050, 1, 2.0};

bool SetMode(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}
} // namespace

class InstalledDecoderWindowTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void theRunRunsAFreshCopyOfTheInstalledDecoder();
    void aDecoderMissingOrNotTheSystemsOwnStopsTheRun_data();
    void aDecoderMissingOrNotTheSystemsOwnStopsTheRun();

private:
    /** A window whose run takes its decoder from `decoderSource`, saving beside the original. */
    void load(FormFixture &f, const QString &decoderSource);

    QTemporaryDir media_;
    QString mp3_;
};

void InstalledDecoderWindowTest::initTestCase()
{
    QVERIFY(media_.isValid());
    mp3_ = media_.filePath("mono.mp3");
    QVERIFY(WriteBytes(media_.filePath("mono.wav"), SineWavBytes(Mono)));
    QVERIFY(EncodeMp3(media_.filePath("mono.wav"), mp3_));
}

void InstalledDecoderWindowTest::load(FormFixture &f, const QString &decoderSource)
{
    f.services.conversion.pauseMilliseconds = 0;
    f.services.conversion.decoderSource = decoderSource;
    f.store("Option1", "False");
    f.store("Option2", "True");
    f.load();
    f.form->show();
}

void InstalledDecoderWindowTest::theRunRunsAFreshCopyOfTheInstalledDecoder()
{
    // The installed decoder here is a program of root's that notes where it runs from and
    // whether it is a copy of itself, then decodes with the system's lame.
    QVERIFY2(::geteuid() == 0, "only root can make a program that passes as the system's own");
    FormFixture f;
    const QString system = f.root.path() + "/system";
    const QString temp = f.root.path() + "/temp";
    const QString note = f.root.path() + "/decoder runs";
    QVERIFY(QDir().mkpath(system) && QDir().mkpath(temp) && SetMode(system, 0755));
    const QString decoder = system + "/lame";
    QVERIFY(WriteBytes(decoder,
                       "#!/bin/sh\n"
                       "cmp -s \"$0\" '"
                           + decoder.toUtf8() + "' && echo \"$(pwd) copy\" >> '" + note.toUtf8()
                           + "'\n"
                             "exec /usr/bin/lame \"$@\"\n"));
    QVERIFY(SetMode(decoder, 0755));
    ScopedEnvironment tempVariable("TEMP", temp);
    const QString source = f.root.path() + "/a.mp3";
    QVERIFY(Copy(mp3_, source));

    load(f, decoder);
    f.form->fileList().append(source);
    QTest::mouseClick(f.control<QPushButton>("PushButton2"), Qt::LeftButton);

    QCOMPARE(f.dialogs.errorTexts(), QStringList());
    QCOMPARE(f.dialogs.messageTexts(), QStringList{"Done."});
    QCOMPARE(ReadBytes(note), (temp + " copy\n").toUtf8());
    QCOMPARE(ConversionProblem(f.root.path() + "/a.aac", Mono), QString());
    // The copy goes with the run, so the next run copies the installed decoder afresh.
    QCOMPARE(EntriesOf(temp), QStringList{"audio.mp3"});
}

void InstalledDecoderWindowTest::aDecoderMissingOrNotTheSystemsOwnStopsTheRun_data()
{
    QTest::addColumn<QString>("decoder"); // under the fixture's root
    QTest::addColumn<int>("mode"); // of a copy of the system's lame made there; 0: nothing made
    QTest::addColumn<QString>("why");

    QTest::newRow("missing") << "system/lame" << 0 << "was not found.";
    QTest::newRow("group-writable") << "system/lame" << 0775
                                    << "is not run: users other than its owner may change it, "
                                       "so it may not be the system's own.";
}

void InstalledDecoderWindowTest::aDecoderMissingOrNotTheSystemsOwnStopsTheRun()
{
    QFETCH(QString, decoder);
    QFETCH(int, mode);
    QFETCH(QString, why);

    FormFixture f;
    const QString temp = f.root.path() + "/temp";
    QVERIFY(QDir().mkpath(temp) && QDir().mkpath(f.root.path() + "/system"));
    decoder = f.root.path() + '/' + decoder;
    if (mode != 0) {
        QVERIFY(Copy("/usr/bin/lame", decoder));
        QVERIFY(SetMode(decoder, mode_t(mode)));
    }
    ScopedEnvironment tempVariable("TEMP", temp);
    const QString source = f.root.path() + "/a.mp3";
    QVERIFY(Copy(mp3_, source));

    load(f, decoder);
    f.form->fileList().append(source);
    QTest::mouseClick(f.control<QPushButton>("PushButton2"), Qt::LeftButton);

    QCOMPARE(f.dialogs.errorTexts(),
             QStringList{ErrorBoxText("The MP3 decoder " + decoder + ' ' + why
                                          + " The package lame must be installed (apt-get install lame). "
                                            "Nothing was converted.",
                                      FormProcedureText("PushButton2_Click"), 110)});
    QCOMPARE(f.dialogs.messageTexts(), QStringList());
    // Nothing was staged or run, the source is as it was, and the window is ready again.
    QCOMPARE(EntriesOf(temp), QStringList());
    QCOMPARE(ReadBytes(source), ReadBytes(mp3_));
    QCOMPARE(EntriesOf(f.root.path()).filter(".aac"), QStringList());
    QCOMPARE(f.form->mousePointer(), MousePointer::Default);
    QCOMPARE(f.control<QProgressBar>("ProgressBar1")->format(), QString("Progress Bar"));
    QVERIFY(!f.form->isConverting());
}

QTEST_MAIN(InstalledDecoderWindowTest)
#include "installed_decoder_window_test.moc"
