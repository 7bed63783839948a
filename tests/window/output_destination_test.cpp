// SPDX-License-Identifier: GPL-3.0-or-later
#include "form_fixture.h"

#include "base/settings.h"
#include "filelist/file_list_model.h"
#include "support/conversion_checks.h"
#include "support/media_helpers.h"
#include "support/scoped_environment.h"

#include <QDir>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

// Drives the window's output-destination controls (the two options, the folder box Text1 and the
// browse button PushButton4) and checks what each one writes to the settings store.
class OutputDestinationTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void optionClicksStoreBothAndEnableTheFolderBox();
    void typingStoresTheWholeTextEveryTime();
    void browseCancelChangesNothing();
    void browseChoosesFolder_data();
    void browseChoosesFolder();
    void browseStartsAtTheLastChosenFolderOnlyWhenItExists();
    void unwritableStoreIsNamedOnceAndValuesHoldForTheRun_data();
    void unwritableStoreIsNamedOnceAndValuesHoldForTheRun();
    void leadingTildeIsTheHomeFolder_data();
    void leadingTildeIsTheHomeFolder();
};

// Each option click writes both keys, one True and one False, and leaves the folder text alone.
void OutputDestinationTest::optionClicksStoreBothAndEnableTheFolderBox()
{
    FormFixture f;
    f.load();
    auto *text = f.control<QLineEdit>("Text1");
    const QString before = text->text();

    QTest::mouseClick(f.control<QRadioButton>("Option2"), Qt::LeftButton);
    QCOMPARE(f.stored("Option1"), QString("False"));
    QCOMPARE(f.stored("Option2"), QString("True"));
    // With Option2 chosen, the folder frame and the browse button are disabled.
    QVERIFY(!f.control<QFrame>("Frame3")->isEnabled());
    QVERIFY(!f.control<QPushButton>("PushButton4")->isEnabled());
    QCOMPARE(text->text(), before);

    QTest::mouseClick(f.control<QRadioButton>("Option1"), Qt::LeftButton);
    QCOMPARE(f.stored("Option1"), QString("True"));
    QCOMPARE(f.stored("Option2"), QString("False"));
    QVERIFY(text->isEnabled());
    QCOMPARE(text->text(), before);
}

void OutputDestinationTest::typingStoresTheWholeTextEveryTime()
{
    FormFixture f;
    // Starting from an empty stored value makes the box load empty, so the typed letters are its
    // whole text.
    f.store("Text1", "");
    f.load();
    QStringList seen;
    auto *text = f.control<QLineEdit>("Text1");
    // Reading the store on every textChanged captures what was saved after each key: the full text
    // so far, not only the new letter.
    QObject::connect(text, &QLineEdit::textChanged, text, [&] { seen << f.stored("Text1"); });
    QTest::keyClicks(text, "abc");
    QCOMPARE(seen, QStringList({"a", "ab", "abc"}));
    text->clear();
    // Clearing stores an empty string rather than removing the key, which would read back as
    // "<absent>".
    QCOMPARE(f.stored("Text1"), QString());
}

void OutputDestinationTest::browseCancelChangesNothing()
{
    FormFixture f;
    f.store("LastFolderDot", "/somewhere");
    f.load();
    const QString before = f.control<QLineEdit>("Text1")->text();
    // No folder answer is queued, so the folder dialog gives nothing back. The box, LastFolderDot
    // and the error list must all stay as they were.
    f.form->PushButton4_Click();
    QCOMPARE(f.dialogs.count("folder"), 1);
    QCOMPARE(f.dialogs.shown[0].text, QString("Please select folder:"));
    QCOMPARE(f.control<QLineEdit>("Text1")->text(), before);
    QCOMPARE(f.stored("LastFolderDot"), QString("/somewhere"));
    QCOMPARE(f.dialogs.errorTexts().size(), 0);
}

// The picked folder is what the dialog returns. LastFolderDot keeps it without a trailing slash,
// and Text1 gets exactly one. For example, "/music/out/" stores "/music/out" and shows
// "/music/out/", while "/" stays "/" in both.
void OutputDestinationTest::browseChoosesFolder_data()
{
    QTest::addColumn<QString>("picked");
    QTest::addColumn<QString>("lastFolder");
    QTest::addColumn<QString>("text");
    QTest::newRow("root") << "/"
                          << "/"
                          << "/";
    QTest::newRow("ordinary") << "/music/out"
                              << "/music/out"
                              << "/music/out/";
    QTest::newRow("dialog gave a trailing slash") << "/music/out/"
                                                  << "/music/out"
                                                  << "/music/out/";
    // A space and a non-ASCII letter pass through unchanged.
    QTest::newRow("spaces and letters") << "/m/Bj\u00f6rk live"
                                        << "/m/Bj\u00f6rk live"
                                        << "/m/Bj\u00f6rk live/";
}

void OutputDestinationTest::browseChoosesFolder()
{
    QFETCH(QString, picked);
    QFETCH(QString, lastFolder);
    QFETCH(QString, text);
    FormFixture f;
    f.load();
    // The answer is queued before the click because the click shows the dialog and reads the
    // answer in the same call.
    f.dialogs.folderAnswers.push_back(picked);
    f.form->PushButton4_Click();
    QCOMPARE(f.control<QLineEdit>("Text1")->text(), text);
    QCOMPARE(f.stored("Text1"), text);
    QCOMPARE(f.stored("LastFolderDot"), lastFolder);
}

// The dialog's extra field is the folder it starts in. It is the stored LastFolderDot only when
// that folder exists, and empty otherwise.
void OutputDestinationTest::browseStartsAtTheLastChosenFolderOnlyWhenItExists()
{
    FormFixture f;
    f.store("LastFolderDot", f.desktopFolder());
    f.load();
    f.form->PushButton4_Click();
    QCOMPARE(f.dialogs.shown.last().extra, f.desktopFolder());

    // The value is changed after load(), so this shows that each click reads LastFolderDot again.
    f.store("LastFolderDot", f.desktopFolder() + "/gone");
    f.form->PushButton4_Click();
    QCOMPARE(f.dialogs.shown.last().extra, QString());
}

// Each row breaks the store through the shape of its path. In one, a parent is a plain file. In
// the other, the path is itself a folder. The reasons are the standard system error texts for
// these two cases.
void OutputDestinationTest::unwritableStoreIsNamedOnceAndValuesHoldForTheRun_data()
{
    // Stores that refuse every write even to root, whom permission bits do not stop.
    QTest::addColumn<QString>("store"); // under the fixture's root
    QTest::addColumn<QString>("reason");
    QTest::newRow("its folder is a file") << "plain file/Marrowind.conf"
                                          << "Not a directory";
    QTest::newRow("it is a folder") << "folder"
                                    << "Is a directory";
}

void OutputDestinationTest::unwritableStoreIsNamedOnceAndValuesHoldForTheRun()
{
    QFETCH(QString, store);
    QFETCH(QString, reason);
    FormFixture f;
    // Both bad shapes are made in every row, so either store path can be chosen.
    QVERIFY(WriteBytes(f.root.filePath("plain file"), "not a folder"));
    QVERIFY(QDir(f.root.path()).mkpath("folder"));
    const QString file = f.root.filePath(store);
    // The store is replaced before load(), so every write the window makes goes to the broken
    // path.
    f.settings = std::make_unique<AppSettings>(file);
    f.services.settings = f.settings.get();
    f.load();
    f.form->show();
    auto *text = f.control<QLineEdit>("Text1");
    // Clearing, typing ten characters and clicking an option make many failed writes, yet only one
    // message may appear.
    text->clear();
    QTest::keyClicks(text, "/music/out");
    QTest::mouseClick(f.control<QRadioButton>("Option2"), Qt::LeftButton);
    // The message waits for the event loop, so that no handler is cut short by it.
    QCoreApplication::processEvents();

    QCOMPARE(text->text(), QString("/music/out"));
    QCOMPARE(f.dialogs.errorTexts(), QStringList());
    QCOMPARE(f.dialogs.messageTexts(),
             QStringList{"The settings file " + file + " cannot be written (" + reason
                         + "). The output folder, the save option, the extension to add and the folders last used "
                           "will not be remembered after Tallowmere closes."});
    // The message box carries the application's own caption.
    QCOMPARE(f.dialogs.shown.last().caption, QString("Tallowmere"));
    // What could not be stored holds for the rest of the run.
    QCOMPARE(f.stored("Text1"), QString("/music/out"));
    QCOMPARE(f.stored("Option2"), QString("True"));
}

// A leading "~" stands for HOME. "~/gone/" expands to a folder that does not exist and gets the
// window's missing-folder message.
void OutputDestinationTest::leadingTildeIsTheHomeFolder_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("a folder in the home folder") << "~/out/"
                                                 << "Done.";
    QTest::newRow("the home folder itself") << "~"
                                            << "Done.";
    QTest::newRow("a folder the home folder lacks") << "~/gone/"
                                                    << "Folder does not exist. Please select another folder.";
}

void OutputDestinationTest::leadingTildeIsTheHomeFolder()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    FormFixture f;
    const QString home = f.root.filePath("home");
    QVERIFY(QDir().mkpath(home + "/out"));
    const SineWav tone{22050, 1, 2.0};
    const QString source = f.root.filePath("music/a.mp3");
    QVERIFY(MakeMp3(source, tone));
    QVERIFY(QDir().mkpath(f.root.filePath("temp")));
    // HOME points inside the fixture's root, so the expanded folder and the converted file land
    // there.
    ScopedEnvironment homeVariable("HOME", home);
    ScopedEnvironment tempVariable("TEMP", f.root.filePath("temp"));
    f.services.conversion.pauseMilliseconds = 0;
    f.load();
    f.form->show();
    f.control<QLineEdit>("Text1")->setText(typed);
    f.form->fileList().append(source);
    QTest::mouseClick(f.control<QPushButton>("PushButton2"), Qt::LeftButton);

    QCOMPARE(f.dialogs.errorTexts(), QStringList());
    QCOMPARE(f.dialogs.messageTexts(), QStringList{message});
    // The stored text keeps the tilde; only the run expands it.
    QCOMPARE(f.stored("Text1"), typed);
    if (message == "Done.") {
        // For "~" the output goes in the home folder itself.
        const QString result = (typed == "~" ? home : home + "/out") + "/a.aac";
        QCOMPARE(ConversionProblem(result, tone), QString());
    }
}

QTEST_MAIN(OutputDestinationTest)
#include "output_destination_test.moc"
