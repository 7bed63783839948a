// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's skin and its pointer feedback.
#include "form1.h"

#include "back_colour.h"
#include "skin_framework.h"
#include "base/file_utilities.h"
#include "platform/file_system.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

namespace {
// False when the path is missing, its attributes cannot be read (a non-zero status), or it is
// hidden, a system file or a folder; only a file that passes all of these is loaded as a skin.
bool IsNormalFile(const QString &path)
{
    if (!FileExists(path))
        return false;
    int attributes = 0;
    if (ReadFileAttributes(path, attributes) != 0)
        return false;
    return (attributes & (FileAttribute::Hidden | FileAttribute::System | FileAttribute::Directory)) == 0;
}

// Option buttons, check boxes, frames and labels take the window's colour; other
// controls keep their own.
bool TakesWindowColour(const QWidget *control)
{
    // The frame test compares the exact class, so QFrame subclasses that are not listed here keep
    // their own colour.
    return qobject_cast<const QRadioButton *>(control) || qobject_cast<const QCheckBox *>(control)
        || qobject_cast<const QGroupBox *>(control) || qobject_cast<const QLabel *>(control)
        || control->metaObject() == &QFrame::staticMetaObject;
}
} // namespace

QString Form1::skinFile() const
{
    return services_.applicationFolder + QStringLiteral("/x/o.cjs");
}

// Does nothing when the skin file is not a normal file. Otherwise the window and its named
// controls of the listed kinds first get the palette's button colour, then the sheet is loaded and
// applied; a file that cannot be read throws AppError from LoadSkin to the caller.
void Form1::ApplySkin()
{
    const QString file = skinFile();
    if (!IsNormalFile(file))
        return;
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    SetBackColour(this, buttonFace);
    for (QWidget *control : findChildren<QWidget *>()) {
        // Controls without an object name are left alone.
        if (!control->objectName().isEmpty() && TakesWindowColour(control))
            SetBackColour(control, buttonFace);
    }
    SkinFramework1->LoadSkin(file, QString());
    SkinFramework1->setOptions(SkinFramework1->options() | 1);
    SkinFramework1->setSkinFrames(true);
    SkinFramework1->setSkinControls(true);
    SkinFramework1->ApplyWindow(this);
}

void Form1::connectPointerFeedback()
{
    // Mouse tracking makes moves arrive without a button held; the window gets its own moves
    // through mouseMoveEvent, so only the listed controls take the filter.
    for (QWidget *control :
         std::initializer_list<QWidget *>{this, PushButton1, PushButton2, PushButton3, PushButton4, PushButton7,
                                          PushButton8, Frame3, Frame5, Option1, Option2, Text1}) {
        control->setMouseTracking(true);
        if (control != this)
            control->installEventFilter(this);
    }
}

void Form1::pointerMoved(QWidget *control, const QMouseEvent &event)
{
    // A move that a child control passed on to its container belongs to the child.
    if (control->childAt(event.position().toPoint()))
        return;
    const bool overButton = qobject_cast<QPushButton *>(control) != nullptr;
    // A busy pointer stays as it is; otherwise a push button shows the custom pointer and
    // everything else the default.
    if (mousePointer_ != MousePointer::Busy)
        setMousePointer(overButton ? MousePointer::Custom : MousePointer::Default);
}

void Form1::mouseMoveEvent(QMouseEvent *event)
{
    pointerMoved(this, *event);
    QWidget::mouseMoveEvent(event);
}
