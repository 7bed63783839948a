// SPDX-License-Identifier: GPL-3.0-or-later
#include "design_table.h"
#include "form_fixture.h"

#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeView>

// Tests what Form1 does as it loads from the fixture's store. Each slot builds its own
// FormFixture, so stored values and replaced services must be set before f.load() for loading to
// see them.
class StartupWindowTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firstStartWithEmptyStore();
    void restoresSaveOptions_data();
    void restoresSaveOptions();
    void storedEmptyOutputFolderStaysEmpty();
    void missingDesktopSkipsTheOutputFolderStep();
    void unreadableCursorFileIsReportedAndStartUpGoesOn();
    void homePageOpensOnlyOnTheDrawnNumber_data();
    void homePageOpensOnlyOnTheDrawnNumber();
    void controlsSitAtTheirDesignPositions();
    void closingEndsTheProcess();
};

// On an empty store, Text1 gets the desktop folder with a trailing slash and that value is written
// back to the store. Option1 starts checked, and Frame3 is enabled with it.
void StartupWindowTest::firstStartWithEmptyStore()
{
    FormFixture f;
    Form1 &form = f.load();

    QCOMPARE(form.windowTitle(), QString("Tallowmere Software"));
    QCOMPARE(form.applicationTitle(), QString("Tallowmere"));
    QVERIFY(f.dialogs.shown.isEmpty());
    QCOMPARE(f.control<QLineEdit>("Text1")->text(), f.desktopFolder() + "/");
    QCOMPARE(f.stored("Text1"), f.desktopFolder() + "/");
    QVERIFY(f.control<QRadioButton>("Option1")->isChecked());
    QVERIFY(!f.control<QRadioButton>("Option2")->isChecked());
    QVERIFY(f.control<QFrame>("Frame3")->isEnabled());
    QCOMPARE(f.control<QTreeView>("ListView1")->model()->headerData(0, Qt::Horizontal).toString(),
             QString("MP3 File(s)"));
    // The width is given in twips at 15 per pixel, the same scale the design places use: 7000 / 15
    // is 466 after integer division.
    QCOMPARE(f.control<QTreeView>("ListView1")->columnWidth(0), 7000 / 15);
    QCOMPARE(form.size(), QSize(536, 448));
}

// Across these rows, Frame3 and Text1 are enabled only when Option1 ends up checked. Numeric
// strings count as booleans, so "0" is false and "1" is true.
void StartupWindowTest::restoresSaveOptions_data()
{
    QTest::addColumn<QString>("option1");
    QTest::addColumn<QString>("option2");
    QTest::addColumn<bool>("selected1");
    QTest::addColumn<bool>("selected2");
    QTest::addColumn<bool>("frameEnabled");
    QTest::addColumn<QString>("error");

    QTest::newRow("second option") << "False"
                                   << "True" << false << true << false << "";
    QTest::newRow("neither") << "False"
                             << "False" << false << false << false << "";
    QTest::newRow("numeric") << "0"
                             << "1" << false << true << false << "";
    // "yes" is neither a boolean word nor a number, so loading reports a Type mismatch. Option1
    // keeps its default checked state, and the next step still applies "0" to Option2.
    QTest::newRow("garbage first") << "yes"
                                   << "0" << true << false << true
                                   << "Type mismatch\r\nin Tallowmere2021/08/31.Form1.Form_Load at line 138\r\r";
    // Option1 has already been set False when "maybe" fails, so neither button is selected and the
    // frame stays disabled.
    QTest::newRow("garbage second") << "False"
                                    << "maybe" << false << false << false
                                    << "Type mismatch\r\nin Tallowmere2021/08/31.Form1.Form_Load at line 140\r\r";
}

void StartupWindowTest::restoresSaveOptions()
{
    QFETCH(QString, option1);
    QFETCH(QString, option2);
    QFETCH(bool, selected1);
    QFETCH(bool, selected2);
    QFETCH(bool, frameEnabled);
    QFETCH(QString, error);

    FormFixture f;
    f.store("Option1", option1);
    f.store("Option2", option2);
    f.load();

    QCOMPARE(f.control<QRadioButton>("Option1")->isChecked(), selected1);
    QCOMPARE(f.control<QRadioButton>("Option2")->isChecked(), selected2);
    QCOMPARE(f.control<QFrame>("Frame3")->isEnabled(), frameEnabled);
    QCOMPARE(f.control<QLineEdit>("Text1")->isEnabled(), frameEnabled);
    // An empty expected error means no dialog of any kind was shown. Otherwise there must be
    // exactly one error box, matched by prefix because the text after it may vary.
    if (error.isEmpty()) {
        QVERIFY(f.dialogs.shown.isEmpty());
    } else {
        QCOMPARE(f.dialogs.errorTexts().size(), 1);
        QVERIFY2(f.dialogs.errorTexts()[0].startsWith(error), qPrintable(f.dialogs.errorTexts()[0]));
    }
}

// A stored empty value is kept as it is; the desktop default only fills Text1 when no value is
// stored.
void StartupWindowTest::storedEmptyOutputFolderStaysEmpty()
{
    FormFixture f;
    f.store("Text1", "");
    f.load();
    QCOMPARE(f.control<QLineEdit>("Text1")->text(), QString());
    QCOMPARE(f.stored("Text1"), QString());
}

// An empty desktop look-up makes the output-folder step fail. Text1 stays empty even though a
// folder was stored.
void StartupWindowTest::missingDesktopSkipsTheOutputFolderStep()
{
    FormFixture f;
    f.store("Text1", "/music/out/");
    f.services.desktopLookUp = [] { return QString(); };
    f.load();

    QCOMPARE(f.control<QLineEdit>("Text1")->text(), QString());
    QCOMPARE(f.dialogs.errorTexts().size(), 1);
    QVERIFY(f.dialogs.errorTexts()[0].startsWith(
        "Invalid procedure call or argument\r\nin Tallowmere2021/08/31.Form1.Form_Load at line 136\r\r"));
    // The steps after the failing one still ran.
    QVERIFY(f.control<QRadioButton>("Option1")->isChecked());
}

// A file holding bytes that are not a cursor gives one "Invalid picture" error. Asking for the
// custom pointer then falls back to the arrow, and the later output-folder step still fills Text1.
void StartupWindowTest::unreadableCursorFileIsReportedAndStartUpGoesOn()
{
    FormFixture f;
    QFile cursor(f.appFolder() + "/HAND-M.CUR");
    QVERIFY(cursor.open(QIODevice::WriteOnly));
    cursor.write("not a cursor");
    cursor.close();
    Form1 &form = f.load();

    QCOMPARE(f.dialogs.errorTexts().size(), 1);
    QVERIFY(
        f.dialogs.errorTexts()[0].startsWith("Invalid picture\r\nin Tallowmere2021/08/31.Form1.Form_Load at line 106"));
    form.setMousePointer(MousePointer::Custom);
    QCOMPARE(form.cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(f.control<QLineEdit>("Text1")->text(), f.desktopFolder() + "/");
}

// The row names give the number each draw stands for. The rows bracket both edges of the band that
// yields 7, with 0.06 included and 0.07 excluded, and also try the lowest draw.
void StartupWindowTest::homePageOpensOnlyOnTheDrawnNumber_data()
{
    QTest::addColumn<double>("draw");
    QTest::addColumn<int>("opened");
    QTest::newRow("n = 6") << 0.0599 << 0;
    QTest::newRow("n = 7 low") << 0.06 << 1;
    QTest::newRow("n = 7 high") << 0.0699 << 1;
    QTest::newRow("n = 8") << 0.07 << 0;
    QTest::newRow("n = 1") << 0.0 << 0;
}

void StartupWindowTest::homePageOpensOnlyOnTheDrawnNumber()
{
    QFETCH(double, draw);
    QFETCH(int, opened);
    FormFixture f;
    // The draw is fixed, so whether the page opens is decided by the row and not by chance.
    f.services.homePage.uniform = [draw] { return draw; };
    f.load();
    QCOMPARE(f.openedAddresses.size(), opened);
    if (opened)
        QVERIFY(f.openedAddresses[0].startsWith("https://"));
}

void StartupWindowTest::controlsSitAtTheirDesignPositions()
{
    FormFixture f;
    f.load();
    // QVERIFY2 checks the control before it is used, so a missing control fails with its name
    // instead of a null dereference.
    for (const Placement &placement : DesignTable) {
        QWidget *control = f.control<QWidget>(placement.name);
        QVERIFY2(control, placement.name);
        QCOMPARE(control->parentWidget()->objectName(), QString(placement.container));
        QCOMPARE(control->geometry(), placement.pixels());
    }
    QCOMPARE(f.control<QProgressBar>("ProgressBar1")->text(), QString("Progress Bar"));
    QCOMPARE(f.control<QPushButton>("PushButton2")->text(), QString("Start Converting"));
    QCOMPARE(f.control<QGroupBox>("Frame5")->title(), QString("Save Option"));
}

// Closing the shown window must call the fixture's end-process hook exactly once.
void StartupWindowTest::closingEndsTheProcess()
{
    FormFixture f;
    Form1 &form = f.load();
    form.show();
    form.close();
    QCOMPARE(f.endProcessCalls, 1);
}

QTEST_MAIN(StartupWindowTest)
#include "startup_window_test.moc"
