// SPDX-License-Identifier: GPL-3.0-or-later
// What the window and its boxes show: a progress caption that fits the bar with the file
// name's end in view, message boxes wide enough for their titles, and a fixed-size window
// without a maximise button.
#include "form_fixture.h"

#include "app/qt_dialogs.h"
#include "filelist/file_list_model.h"
#include "support/media_helpers.h"
#include "support/scoped_environment.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFontMetrics>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class WindowAppearanceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void progressCaptionFitsWithTheNamesEnd_data();
    void progressCaptionFitsWithTheNamesEnd();
    void messageBoxIsWideEnoughForItsTitle_data();
    void messageBoxIsWideEnoughForItsTitle();
    void windowHasNoMaximiseButton();
};

void WindowAppearanceTest::progressCaptionFitsWithTheNamesEnd_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("shortened");
    QTest::newRow("90 characters") << QString("Some Artist - Some Rather Long Album Title (Deluxe Edition) - 07 - "
                                              "The Track Name End.mp3")
                                   << true;
    QTest::newRow("short") << QString("07 - Song.mp3") << false;
}

void WindowAppearanceTest::progressCaptionFitsWithTheNamesEnd()
{
    QFETCH(QString, name);
    QFETCH(bool, shortened);
    FormFixture f;
    // Not MP3 audio: the item fails before the tools run, after its caption showed.
    const QString source = f.root.filePath(name);
    QVERIFY(WriteBytes(source, "not audio"));
    QVERIFY(QDir(f.root.path()).mkpath("temp"));
    ScopedEnvironment tempVariable("TEMP", f.root.filePath("temp"));
    auto *bar = static_cast<QProgressBar *>(nullptr);
    QStringList captions;
    f.services.conversion.pause = [&](int) { captions << bar->text(); };
    f.store("Text1", f.desktopFolder());
    f.load();
    f.form->show();
    bar = f.control<QProgressBar>("ProgressBar1");
    f.form->fileList().append(source);
    QTest::mouseClick(f.control<QPushButton>("PushButton2"), Qt::LeftButton);

    QCOMPARE(captions.size(), 1);
    const QString caption = captions[0];
    QVERIFY2(bar->fontMetrics().horizontalAdvance(caption) <= bar->width(), qPrintable(caption));
    if (!shortened) {
        QCOMPARE(caption, "Processing: " + name);
        return;
    }
    QVERIFY2(caption.startsWith("Processing: Some Artist"), qPrintable(caption));
    QVERIFY2(caption.endsWith("The Track Name End.mp3"), qPrintable(caption));
    QVERIFY2(caption.contains(QChar(0x2026)), qPrintable(caption));
}

void WindowAppearanceTest::messageBoxIsWideEnoughForItsTitle_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::newRow("the closing message") << "message"
                                         << "Tallowmere";
    QTest::newRow("a question") << "question"
                                << "Tallowmere";
    QTest::newRow("the error box") << "error"
                                   << "Application Error";
}

void WindowAppearanceTest::messageBoxIsWideEnoughForItsTitle()
{
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QtDialogs dialogs;
    int width = 0;
    QString shownTitle;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(box);
        width = box->width();
        shownTitle = box->windowTitle();
        box->done(0);
    });
    if (kind == "message")
        dialogs.message("Done.", title);
    else if (kind == "question")
        dialogs.question("Go?", title);
    else
        dialogs.errorBox("Oops");

    QCOMPARE(shownTitle, title);
    // A title bar holds the title in its (often bold) font, the window's icon and at least
    // the close and minimise buttons.
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    const int needed = QFontMetrics(titleFont).horizontalAdvance(title) + 3 * 32;
    QVERIFY2(width >= needed, qPrintable(QString("%1 pixels wide, %2 needed").arg(width).arg(needed)));
}

void WindowAppearanceTest::windowHasNoMaximiseButton()
{
    FormFixture f;
    f.load();
    f.form->show();
    // The title-bar buttons are the ones named, not the platform's default set.
    const Qt::WindowFlags flags = f.form->windowHandle()->flags();
    QVERIFY(flags & Qt::CustomizeWindowHint);
    QVERIFY(flags & Qt::WindowTitleHint);
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QCOMPARE(f.form->minimumSize(), f.form->maximumSize());
}

QTEST_MAIN(WindowAppearanceTest)
#include "window_appearance_test.moc"
