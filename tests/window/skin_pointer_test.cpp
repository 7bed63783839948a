// SPDX-License-Identifier: GPL-3.0-or-later
#include "form_fixture.h"

#include <QApplication>
#include <QBuffer>
#include <QImageWriter>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QTest>
#include <QTreeView>

namespace {
// Controls that take the skin's window colour along with the form itself.
const char *const Coloured[] = {"Frame5", "Frame3", "Option1", "Option2"};

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// sendEvent delivers the move synchronously, so the pointer the control sets can be checked on the
// next line.
void MoveOver(QWidget *control)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), control->mapToGlobal(QPointF(2, 2)), Qt::NoButton, Qt::NoButton,
                     {});
    QCoreApplication::sendEvent(control, &move);
}
} // namespace

// Checks the optional skin style sheet in the application folder, which colours parts of the
// window, and the pointer shape each control sets on hover.
class SkinPointerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void withoutSkinEverythingStaysWhite();
    void skinColoursTheWindowFramesAndOptionsOnly();
    void aFolderNamedLikeTheSkinIsNoSkin();
    void pointerFollowsTheControls();
    void busyPointerStaysPut();
    void handWithoutCursorFileIsTheArrow();
    void handCursorKeepsItsHotSpot();
};

void SkinPointerTest::withoutSkinEverythingStaysWhite()
{
    FormFixture f;
    Form1 &form = f.load();
    QCOMPARE(form.palette().color(QPalette::Window), QColor(Qt::white));
    for (const char *name : Coloured)
        QCOMPARE(f.control<QWidget>(name)->palette().color(QPalette::Window), QColor(Qt::white));
    QVERIFY(form.styleSheet().isEmpty());
}

// The style sheet at x/o.cjs is applied to the form word for word, and the form, frames and
// options take the platform's button-face colour.
void SkinPointerTest::skinColoursTheWindowFramesAndOptionsOnly()
{
    FormFixture f;
    WriteFile(f.appFolder() + "/x/o.cjs", "QPushButton { border-radius: 4px; }");
    Form1 &form = f.load();
    QCOMPARE(f.dialogs.errorTexts(), QStringList());
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    // The colour checks only mean something if the button face differs from white.
    QVERIFY(buttonFace != QColor(Qt::white));
    QCOMPARE(form.palette().color(QPalette::Window), buttonFace);
    for (const char *name : Coloured)
        QCOMPARE(f.control<QWidget>(name)->palette().color(QPalette::Window), buttonFace);
    // Any other control must either keep a window colour other than the button face or keep a
    // white base.
    for (const char *name : {"Text1", "ListView1", "PushButton1", "ProgressBar1"})
        QVERIFY2(f.control<QWidget>(name)->palette().color(QPalette::Window) != buttonFace
                     || f.control<QWidget>(name)->palette().color(QPalette::Base) == QColor(Qt::white),
                 name);
    QCOMPARE(form.styleSheet(), QString("QPushButton { border-radius: 4px; }"));
}

void SkinPointerTest::aFolderNamedLikeTheSkinIsNoSkin()
{
    FormFixture f;
    // A folder at the style sheet's path is skipped silently, with no colour change and no dialog.
    QDir().mkpath(f.appFolder() + "/x/o.cjs");
    Form1 &form = f.load();
    QCOMPARE(form.palette().color(QPalette::Window), QColor(Qt::white));
    QVERIFY(f.dialogs.shown.isEmpty());
}

void SkinPointerTest::pointerFollowsTheControls()
{
    FormFixture f;
    Form1 &form = f.load();
    form.show();
    for (const char *button :
         {"PushButton1", "PushButton2", "PushButton3", "PushButton4", "PushButton7", "PushButton8"}) {
        // Resetting before each button means a Custom result can only come from this move.
        form.setMousePointer(MousePointer::Default);
        MoveOver(f.control<QWidget>(button));
        QCOMPARE(form.mousePointer(), MousePointer::Custom);
        // The progress bar leaves the hand in place.
        MoveOver(f.control<QWidget>("ProgressBar1"));
        QCOMPARE(form.mousePointer(), MousePointer::Custom);
    }
    // Frames, options, the text box, the bare form and the list's viewport all put back the
    // default pointer.
    for (const char *area : {"Frame3", "Frame5", "Option1", "Option2", "Text1"}) {
        form.setMousePointer(MousePointer::Custom);
        MoveOver(f.control<QWidget>(area));
        QCOMPARE(form.mousePointer(), MousePointer::Default);
    }
    form.setMousePointer(MousePointer::Custom);
    MoveOver(&form);
    QCOMPARE(form.mousePointer(), MousePointer::Default);
    form.setMousePointer(MousePointer::Custom);
    MoveOver(f.control<QTreeView>("ListView1")->viewport());
    QCOMPARE(form.mousePointer(), MousePointer::Default);
}

void SkinPointerTest::busyPointerStaysPut()
{
    FormFixture f;
    Form1 &form = f.load();
    form.show();
    // While busy, hovering any control leaves the wait cursor in place.
    form.setMousePointer(MousePointer::Busy);
    for (const char *name : {"PushButton1", "Frame5", "Option1", "Text1"})
        MoveOver(f.control<QWidget>(name));
    MoveOver(f.control<QTreeView>("ListView1")->viewport());
    QCOMPARE(form.mousePointer(), MousePointer::Busy);
    QCOMPARE(form.cursor().shape(), Qt::WaitCursor);
}

void SkinPointerTest::handWithoutCursorFileIsTheArrow()
{
    FormFixture f;
    Form1 &form = f.load();
    // Without HAND-M.CUR in the application folder, the custom pointer falls back to the arrow and
    // no dialog is shown.
    form.setMousePointer(MousePointer::Custom);
    QCOMPARE(form.cursor().shape(), Qt::ArrowCursor);
    QVERIFY(f.dialogs.shown.isEmpty());
}

void SkinPointerTest::handCursorKeepsItsHotSpot()
{
    FormFixture f;
    QImage hand(32, 32, QImage::Format_ARGB32);
    hand.fill(Qt::black);
    QBuffer icon;
    icon.open(QIODevice::WriteOnly);
    QVERIFY(QImageWriter(&icon, "ico").write(hand));
    // An icon file becomes a cursor file with type 2 and the hot spot in its directory entry.
    QByteArray cursor = icon.data();
    // Byte 2 is the header's type field: 1 for an icon, 2 for a cursor.
    cursor[2] = 2;
    // Offsets 10 and 12 fall in the first directory entry, where a cursor keeps the hot spot's x
    // and y, giving (5, 7) below.
    cursor[10] = 5;
    cursor[12] = 7;
    WriteFile(f.appFolder() + "/HAND-M.CUR", cursor);
    Form1 &form = f.load();
    QVERIFY(f.dialogs.shown.isEmpty());
    form.setMousePointer(MousePointer::Custom);
    QCOMPARE(form.cursor().shape(), Qt::BitmapCursor);
    QCOMPARE(form.cursor().hotSpot(), QPoint(5, 7));
}

QTEST_MAIN(SkinPointerTest)
#include "skin_pointer_test.moc"
