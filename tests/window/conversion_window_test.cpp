// SPDX-License-Identifier: GPL-3.0-or-later
// The conversion run through the real window, with the installed lame and the embedded aacenc, on MP3
// files made from synthesized tones. Every result is checked with ffprobe.
#include "form_fixture.h"

#include "app/window_command_line.h"
#include "convert/run_report.h"
#include "filelist/file_list_model.h"
#include "support/conversion_checks.h"
#include "support/media_helpers.h"
#include "support/scoped_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>

#include <unistd.h>

namespace {
const SineWav Stereo{44100, 2, 3.0};
const SineWav Mono{22050, 1, 2.0};
} // namespace

class ConversionWindowTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void convertsEveryFileToTheChosenDestination_data();
    void convertsEveryFileToTheChosenDestination();
    void filesAndFoldersFromTheCommandLineAreListedAndConverted();
    void failedItemsAreNamedAndNeverCostAFile();
    void scriptThatEndsEarlyLeavesNoMarker();
    void scriptThatCannotStartFailsEveryItem();
    void outputFolderThatIsTempLosesNoResultUnreported();
    void secondClickDuringARunIsIgnored();
    void filesAddedDuringARunWaitAndKeepTheBarShort();
    void copiesLeftByAKilledWindowAreRemoved();
    void refusedStarts_data();
    void refusedStarts();

private:
    enum SaveOption {
        None,
        ToFolder,
        BesideOriginal
    };
    /** A window whose run does not pause, with the save option and output folder stored. */
    void load(FormFixture &f, SaveOption option, const QString &outputFolder);
    void clickStart(FormFixture &f) { QTest::mouseClick(f.control<QPushButton>("PushButton2"), Qt::LeftButton); }

    QTemporaryDir media_;
    QString stereoMp3_;
    QString monoMp3_;
};

void ConversionWindowTest::initTestCase()
{
    QVERIFY(media_.isValid());
    stereoMp3_ = media_.filePath("stereo.mp3");
    monoMp3_ = media_.filePath("mono.mp3");
    QVERIFY(WriteBytes(media_.filePath("stereo.wav"), SineWavBytes(Stereo)));
    QVERIFY(WriteBytes(media_.filePath("mono.wav"), SineWavBytes(Mono)));
    QVERIFY(EncodeMp3(media_.filePath("stereo.wav"), stereoMp3_));
    QVERIFY(EncodeMp3(media_.filePath("mono.wav"), monoMp3_));
}

void ConversionWindowTest::load(FormFixture &f, SaveOption option, const QString &outputFolder)
{
    f.services.conversion.pauseMilliseconds = 0;
    f.store("Option1", option == ToFolder ? "True" : "False");
    f.store("Option2", option == BesideOriginal ? "True" : "False");
    f.store("Text1", outputFolder);
    f.load();
    f.form->show();
}

void ConversionWindowTest::convertsEveryFileToTheChosenDestination_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("outputFolder"); // under the fixture's root; "-" for empty
    QTest::addColumn<QString>("temp"); // under the fixture's root; "-": TEMP unset

    QTest::newRow("beside the original, output folder empty") << int(BesideOriginal) << "-"
                                                              << "temp";
    QTest::newRow("to a folder, TEMP named with spaces, quote and dollar") << int(ToFolder) << "out"
                                                                           << "te mp's $HOME `x`";
    QTest::newRow("to a folder given with a trailing separator, TEMP unset") << int(ToFolder) << "out/"
                                                                             << "-";
}

void ConversionWindowTest::convertsEveryFileToTheChosenDestination()
{
    QFETCH(int, option);
    QFETCH(QString, outputFolder);
    QFETCH(QString, temp);

    FormFixture f;
    const QString root = f.root.path();
    // A dot in a folder name must not cut the output name; a name without a dot gains ".aac".
    const QString sources = root + "/Live.2021";
    QVERIFY(Copy(stereoMp3_, sources + "/track 01.mp3"));
    QVERIFY(Copy(monoMp3_, sources + "/mono"));
    QVERIFY(QDir(root).mkpath("out"));

    const bool tempSet = temp != "-";
    const QString tempFolder = tempSet ? root + '/' + temp : root + QStringLiteral("/tallowmere-%1").arg(::getuid());
    if (tempSet)
        QVERIFY(QDir().mkpath(tempFolder));
    ScopedEnvironment tempVariable("TEMP", tempSet ? std::optional(tempFolder) : std::nullopt);
    // Without TEMP the private folder is made in the system's temporary folder; keep it ours.
    ScopedEnvironment tmpdir("TMPDIR", root);

    load(f, SaveOption(option), outputFolder == "-" ? QString() : root + '/' + outputFolder);
    f.form->fileList().append(QStringList{sources + "/track 01.mp3", sources + "/mono"});
    auto *bar = f.control<QProgressBar>("ProgressBar1");
    QList<std::pair<int, QString>> barWhenDone;
    f.dialogs.whileShown
        = [&](const ScriptedDialogs::Shown &) { barWhenDone << std::pair(bar->value(), bar->format()); };

    clickStart(f);

    QCOMPARE(f.dialogs.errorTexts(), QStringList());
    QCOMPARE(f.dialogs.messageTexts(), QStringList{"Done."});
    QCOMPARE(barWhenDone, (QList<std::pair<int, QString>>{{0, "Progress Bar"}}));
    QCOMPARE(bar->value(), 0);
    QCOMPARE(bar->format(), QString("Progress Bar"));
    QCOMPARE(f.form->mousePointer(), MousePointer::Default);
    QVERIFY(!f.form->isConverting());

    const QString destination = option == ToFolder ? root + "/out" : sources;
    QCOMPARE(ConversionProblem(destination + "/track 01.aac", Stereo), QString());
    QCOMPARE(ConversionProblem(destination + "/mono.aac", Mono), QString());
    QCOMPARE(EntriesOf(destination).size(), option == ToFolder ? 2 : 4);
    // The path the run wrote to, as text: one separator before the name.
    QCOMPARE(ConversionRun::Destination(sources + "/track 01.mp3", option == ToFolder, option == BesideOriginal,
                                        f.control<QLineEdit>("Text1")->text()),
             destination + "/track 01.aac");
    // The sources are untouched.
    QCOMPARE(ReadBytes(sources + "/track 01.mp3"), ReadBytes(stereoMp3_));
    QCOMPARE(ReadBytes(sources + "/mono"), ReadBytes(monoMp3_));

    // Only the last staged source stays behind.
    QCOMPARE(EntriesOf(tempFolder), QStringList{"audio.mp3"});
    QCOMPARE(ReadBytes(tempFolder + "/audio.mp3"), ReadBytes(monoMp3_));
}

void ConversionWindowTest::filesAndFoldersFromTheCommandLineAreListedAndConverted()
{
    FormFixture f;
    const QString root = f.root.path();
    QVERIFY(Copy(stereoMp3_, root + "/given/one.mp3"));
    QVERIFY(Copy(monoMp3_, root + "/Album/Disc 1/two.mp3"));
    QVERIFY(QDir(root).mkpath("out"));
    ScopedEnvironment tmpdir("TMPDIR", root);
    load(f, ToFolder, root + "/out");

    const WindowCommandLine line = ParseWindowCommandLine({"tallowmere", root + "/given/one.mp3", root + "/Album"});
    QCOMPARE(line.action, WindowCommandLine::Action::OpenWindow);
    f.form->openPaths(line.paths);
    QCOMPARE(f.form->fileList().count(), 2); // the folder walked into its subfolder, as a drop is
    clickStart(f);

    QCOMPARE(f.dialogs.errorTexts(), QStringList());
    QCOMPARE(f.dialogs.messageTexts(), QStringList{"Done."});
    QCOMPARE(ConversionProblem(root + "/out/one.aac", Stereo), QString());
    QCOMPARE(ConversionProblem(root + "/out/two.aac", Mono), QString());
}

void ConversionWindowTest::failedItemsAreNamedAndNeverCostAFile()
{
    FormFixture f;
    const QString folder = f.root.path() + "/music";
    const QString temp = f.root.path() + "/temp";
    QVERIFY(QDir().mkpath(temp));
    ScopedEnvironment tempVariable("TEMP", temp);

    // Replaced by its fresh result.
    QVERIFY(Copy(stereoMp3_, folder + "/one.mp3"));
    QVERIFY(WriteBytes(folder + "/one.aac", "old result"));
    // Not audio: no result, and the file of its name stays as it was.
    QVERIFY(WriteBytes(folder + "/notes.mp3", "just some text\n"));
    QVERIFY(WriteBytes(folder + "/notes.aac", "keep me"));
    // Read-only: the staged copies must still be removable.
    QVERIFY(Copy(monoMp3_, folder + "/read only.mp3"));
    QVERIFY(QFile::setPermissions(folder + "/read only.mp3", QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // MP3 content under the result's own name: converting it would overwrite the source.
    QVERIFY(Copy(stereoMp3_, folder + "/own.aac"));

    load(f, BesideOriginal, QString());
    const QStringList items{folder + "/one.mp3", folder + "/notes.mp3", folder + "/read only.mp3", folder + "/own.aac"};
    f.form->fileList().append(items);
    clickStart(f);

    QCOMPARE(f.dialogs.errorTexts(), QStringList());
    const QStringList messages = f.dialogs.messageTexts();
    QCOMPARE(messages.size(), 1);
    const QString done = messages[0];
    QCOMPARE(done,
             ClosingMessage(4, {{items[1], FailureReason::NotMp3}, {items[3], FailureReason::WouldReplaceSource}}));

    QCOMPARE(ConversionProblem(folder + "/one.aac", Stereo), QString());
    QCOMPARE(ReadBytes(folder + "/notes.aac"), QByteArray("keep me"));
    QCOMPARE(ConversionProblem(folder + "/read only.aac", Mono), QString());
    QCOMPARE(ReadBytes(folder + "/read only.mp3"), ReadBytes(monoMp3_));
    QCOMPARE(ReadBytes(folder + "/own.aac"), ReadBytes(stereoMp3_));
    QCOMPARE(
        EntriesOf(folder),
        (QStringList{"notes.aac", "notes.mp3", "one.aac", "one.mp3", "own.aac", "read only.aac", "read only.mp3"}));
    QCOMPARE(EntriesOf(temp), QStringList{"audio.mp3"});
}

void ConversionWindowTest::scriptThatEndsEarlyLeavesNoMarker()
{
    // A decoder left behind in TEMP is used as it is: this one ends the script before
    // it removes the marker.
    FormFixture f;
    const QString temp = f.root.path() + "/temp";
    QVERIFY(QDir().mkpath(temp));
    QVERIFY(WriteBytes(temp + "/lame", "#!/bin/sh\nkill -KILL $PPID\n"));
    QVERIFY(QFile::setPermissions(temp + "/lame", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ScopedEnvironment tempVariable("TEMP", temp);
    const QString source = f.root.path() + "/a.mp3";
    QVERIFY(Copy(stereoMp3_, source));
    QVERIFY(WriteBytes(f.root.path() + "/a.aac", "earlier result"));

    load(f, BesideOriginal, QString());
    f.form->fileList().append(QStringList{source, source});
    clickStart(f);

    QCOMPARE(f.dialogs.errorTexts(), QStringList());
    QCOMPARE(f.dialogs.messageTexts().size(), 1);
    const QString done = f.dialogs.messageTexts()[0];
    QCOMPARE(done, ClosingMessage(2, {{source, FailureReason::ToolsFailed}, {source, FailureReason::ToolsFailed}}));
    QVERIFY2(done.endsWith(source + ": the tools failed (listed 2 times)"), qPrintable(done));
    QCOMPARE(ReadBytes(f.root.path() + "/a.aac"), QByteArray("earlier result"));
    QCOMPARE(EntriesOf(temp), QStringList{"audio.mp3"});
    QVERIFY(!f.form->isConverting());
}

void ConversionWindowTest::scriptThatCannotStartFailsEveryItem()
{
    FormFixture f;
    ScopedEnvironment tempVariable("TEMP", f.root.path() + "/no such folder");
    const QString source = f.root.path() + "/a.mp3";
    QVERIFY(Copy(stereoMp3_, source));

    load(f, BesideOriginal, QString());
    f.form->fileList().append(QStringList{source, source, source});
    clickStart(f);

    // The tools and the script could not be written, and the script could not start.
    QVERIFY(!f.dialogs.errorTexts().isEmpty());
    QVERIFY(f.dialogs.errorTexts().last().contains("PushButton2_Click"));
    QCOMPARE(f.dialogs.messageTexts().size(), 1);
    const QString done = f.dialogs.messageTexts()[0];
    const FailedItem notStaged{source, FailureReason::NotStaged(f.root.path() + "/no such folder", ENOENT)};
    QCOMPARE(done, ClosingMessage(3, {notStaged, notStaged, notStaged}));
    QCOMPARE(EntriesOf(f.root.path()).filter(".aac"), QStringList());
    QCOMPARE(f.form->mousePointer(), MousePointer::Default);
    QVERIFY(!f.form->isConverting());
}

void ConversionWindowTest::outputFolderThatIsTempLosesNoResultUnreported()
{
    // Under TEMP as the output folder, a source named audio.mp3 has the run's own
    // result file as its destination, which the run removes after each item.
    FormFixture f;
    const QString temp = f.root.path() + "/temp";
    const QString source = f.root.path() + "/music/audio.mp3";
    const QString other = f.root.path() + "/music/other.mp3";
    QVERIFY(QDir().mkpath(temp));
    QVERIFY(Copy(stereoMp3_, source));
    QVERIFY(Copy(monoMp3_, other));
    ScopedEnvironment tempVariable("TEMP", temp);

    load(f, ToFolder, temp);
    f.form->fileList().append(QStringList{source, other});
    clickStart(f);

    QCOMPARE(f.dialogs.errorTexts(), QStringList());
    QCOMPARE(f.dialogs.messageTexts().size(), 1);
    const QString done = f.dialogs.messageTexts()[0];
    QVERIFY2(done.startsWith("Done.\r") && done.contains("1 of 2") && done.contains(source), qPrintable(done));
    QCOMPARE(ReadBytes(source), ReadBytes(stereoMp3_));
    QCOMPARE(ConversionProblem(temp + "/other.aac", Mono), QString());
}

void ConversionWindowTest::filesAddedDuringARunWaitAndKeepTheBarShort()
{
    FormFixture f;
    QVERIFY(QDir(f.root.path()).mkpath("temp"));
    ScopedEnvironment tempVariable("TEMP", f.root.filePath("temp"));
    // Not audio: each item ends quickly, after the bar has shown it.
    QStringList items;
    for (const char *name : {"a.mp3", "b.mp3", "c.mp3", "added.mp3"}) {
        items << f.root.filePath(name);
        QVERIFY(WriteBytes(items.last(), "not audio"));
    }
    QProgressBar *bar = nullptr;
    QList<int> shown;
    f.services.conversion.pause = [&](int) {
        shown << bar->value();
        if (shown.size() == 1)
            f.form->fileList().append(items[3]);
    };
    load(f, BesideOriginal, QString());
    bar = f.control<QProgressBar>("ProgressBar1");
    f.form->fileList().append(items.mid(0, 3));
    clickStart(f);

    // The run converts the three listed at its start; the bar counts the fourth waiting.
    QCOMPARE(shown, (QList<int>{33, 50, 75}));
    QCOMPARE(f.dialogs.messageTexts(),
             QStringList{ClosingMessage(3,
                                        {{items[0], FailureReason::NotMp3},
                                         {items[1], FailureReason::NotMp3},
                                         {items[2], FailureReason::NotMp3}})});
    QCOMPARE(f.form->fileList().count(), 4);
}

void ConversionWindowTest::copiesLeftByAKilledWindowAreRemoved()
{
    // A window killed while it copied leaves hidden copies under the names it gives them; one of
    // another program, of the same look but no copy of ours, stays.
    FormFixture f;
    const QString temp = f.root.path() + "/temp";
    const QString out = f.root.path() + "/out";
    QVERIFY(QDir().mkpath(temp) && QDir().mkpath(out));
    ScopedEnvironment tempVariable("TEMP", temp);
    const QString source = f.root.path() + "/a.mp3";
    QVERIFY(Copy(monoMp3_, source));
    QVERIFY(WriteBytes(out + "/.other.aac.tallowmere-Q1w2E3", "cut off"));
    QVERIFY(WriteBytes(temp + "/.audio.mp3.tallowmere-R4t5Y6", "cut off"));
    QVERIFY(WriteBytes(out + "/.notes.txt.tallowmere-U7i8O9", "someone else's"));

    load(f, ToFolder, out);
    f.form->fileList().append(source);
    clickStart(f);

    QCOMPARE(f.dialogs.messageTexts(), QStringList{"Done."});
    QCOMPARE(EntriesOf(out), (QStringList{".notes.txt.tallowmere-U7i8O9", "a.aac"}));
    QCOMPARE(EntriesOf(temp), QStringList{"audio.mp3"});
}

void ConversionWindowTest::secondClickDuringARunIsIgnored()
{
    FormFixture f;
    const QString temp = f.root.path() + "/temp";
    QVERIFY(QDir().mkpath(temp));
    ScopedEnvironment tempVariable("TEMP", temp);
    const QString source = f.root.path() + "/a.mp3";
    QVERIFY(Copy(monoMp3_, source));

    load(f, BesideOriginal, QString());
    f.form->fileList().append(source);
    // Delivered by the first yield of the run to the message loop, as a user's click would be.
    bool clickedWhileConverting = false;
    QTimer::singleShot(0, f.form.get(), [&] {
        clickedWhileConverting = f.form->isConverting();
        clickStart(f);
    });
    clickStart(f);

    QVERIFY(clickedWhileConverting);
    QCOMPARE(f.dialogs.errorTexts(), QStringList());
    QCOMPARE(f.dialogs.messageTexts(), QStringList{"Done."});
    QCOMPARE(ConversionProblem(f.root.path() + "/a.aac", Mono), QString());
    QVERIFY(!f.form->isConverting());
}

void ConversionWindowTest::refusedStarts_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("outputFolder"); // under the fixture's root; "-" for empty
    QTest::addColumn<bool>("listed");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty list") << int(ToFolder) << "" << false << "No files added.";
    QTest::newRow("missing output folder")
        << int(ToFolder) << "gone" << true << "Folder does not exist. Please select another folder.";
    QTest::newRow("empty output folder") << int(ToFolder) << "-" << true
                                         << "Folder does not exist. Please select another folder.";
    QTest::newRow("no save option") << int(None) << "" << true
                                    << "No save option is selected. Please choose where to save the results.";
}

void ConversionWindowTest::refusedStarts()
{
    QFETCH(int, option);
    QFETCH(QString, outputFolder);
    QFETCH(bool, listed);
    QFETCH(QString, message);

    FormFixture f;
    const QString temp = f.root.path() + "/temp";
    QVERIFY(QDir().mkpath(temp));
    ScopedEnvironment tempVariable("TEMP", temp);
    const QString source = f.root.path() + "/a.mp3";
    QVERIFY(Copy(monoMp3_, source));

    load(f, SaveOption(option), outputFolder == "-" ? QString() : f.root.path() + '/' + outputFolder);
    if (listed)
        f.form->fileList().append(source);
    auto *bar = f.control<QProgressBar>("ProgressBar1");

    // A refused start leaves no run behind: the second click is refused the same way.
    clickStart(f);
    clickStart(f);

    QCOMPARE(f.dialogs.errorTexts(), QStringList());
    QCOMPARE(f.dialogs.messageTexts(), (QStringList{message, message}));
    QCOMPARE(EntriesOf(temp), QStringList());
    QCOMPARE(EntriesOf(f.root.path()).filter(".aac"), QStringList());
    QCOMPARE(f.form->mousePointer(), MousePointer::Default);
    QCOMPARE(bar->format(), QString("Progress Bar"));
    QVERIFY(!f.form->isConverting());
}

QTEST_MAIN(ConversionWindowTest)
#include "conversion_window_test.moc"
