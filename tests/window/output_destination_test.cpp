// SPDX-License-Identifier: GPL-3.0-or-later
#include "form_fixture.h"

#include "base/settings.h"

#include <QDir>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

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
    void unwritableStoreIsReportedAndTheWindowGoesOn();
};

void OutputDestinationTest::optionClicksStoreBothAndEnableTheFolderBox()
{
    FormFixture f;
    f.load();
    auto *text = f.control<QLineEdit>("Text1");
    const QString before = text->text();

    QTest::mouseClick(f.control<QRadioButton>("Option2"), Qt::LeftButton);
    QCOMPARE(f.stored("Option1"), QString("False"));
    QCOMPARE(f.stored("Option2"), QString("True"));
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
    f.store("Text1", "");
    f.load();
    QStringList seen;
    auto *text = f.control<QLineEdit>("Text1");
    QObject::connect(text, &QLineEdit::textChanged, text, [&] { seen << f.stored("Text1"); });
    QTest::keyClicks(text, "abc");
    QCOMPARE(seen, QStringList({"a", "ab", "abc"}));
    text->clear();
    QCOMPARE(f.stored("Text1"), QString());
}

void OutputDestinationTest::browseCancelChangesNothing()
{
    FormFixture f;
    f.store("LastFolderDot", "/somewhere");
    f.load();
    const QString before = f.control<QLineEdit>("Text1")->text();
    f.form->PushButton4_Click();
    QCOMPARE(f.dialogs.count("folder"), 1);
    QCOMPARE(f.dialogs.shown[0].text, QString("Please select folder:"));
    QCOMPARE(f.control<QLineEdit>("Text1")->text(), before);
    QCOMPARE(f.stored("LastFolderDot"), QString("/somewhere"));
    QCOMPARE(f.dialogs.errorTexts().size(), 0);
}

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
    f.dialogs.folderAnswers.push_back(picked);
    f.form->PushButton4_Click();
    QCOMPARE(f.control<QLineEdit>("Text1")->text(), text);
    QCOMPARE(f.stored("Text1"), text);
    QCOMPARE(f.stored("LastFolderDot"), lastFolder);
}

void OutputDestinationTest::browseStartsAtTheLastChosenFolderOnlyWhenItExists()
{
    FormFixture f;
    f.store("LastFolderDot", f.desktopFolder());
    f.load();
    f.form->PushButton4_Click();
    QCOMPARE(f.dialogs.shown.last().extra, f.desktopFolder());

    f.store("LastFolderDot", f.desktopFolder() + "/gone");
    f.form->PushButton4_Click();
    QCOMPARE(f.dialogs.shown.last().extra, QString());
}

void OutputDestinationTest::unwritableStoreIsReportedAndTheWindowGoesOn()
{
    FormFixture f;
    f.load();
    f.settings = std::make_unique<AppSettings>("/proc/version/Marrowind.conf");
    f.services.settings = f.settings.get();
    Form1 broken(f.services);
    auto *text = broken.findChild<QLineEdit *>("Text1");
    QTest::keyClicks(text, "x");
    QCOMPARE(text->text(), QString("x"));
    QCOMPARE(f.dialogs.errorTexts().size(), 1);
    QVERIFY(f.dialogs.errorTexts()[0].contains("in Tallowmere2021/08/31.Form1.Text1_Change \r\r"));
}

QTEST_MAIN(OutputDestinationTest)
#include "output_destination_test.moc"
