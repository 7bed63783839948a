// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QSpacerItem>

namespace {
// Message texts break lines with bare carriage returns too; Qt's labels need line feeds.
QString Displayed(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// What a window manager's title bar needs beside the title's text: the window's icon, the
// close, minimise and maximise buttons and the room between them, in pixels.
constexpr int TitleBarButtonsWidth = 140;

// Qt sizes a message box by its text, and allows for the title only 50 pixels besides:
// a short text under a longer title ("Done." under the application title) had it cut
// off. The layout's widest row, an empty one here, makes room for the whole title bar.
void MakeRoomForTitle(QMessageBox &box)
{
    auto *layout = qobject_cast<QGridLayout *>(box.layout());
    if (!layout)
        return;
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + TitleBarButtonsWidth;
    const QMargins margins = layout->contentsMargins();
    layout->addItem(
        new QSpacerItem(titleWidth - margins.left() - margins.right(), 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
        layout->rowCount(), 0, 1, layout->columnCount());
}

int ShowMessageBox(QMessageBox &box)
{
    MakeRoomForTitle(box);
    return box.exec();
}

// "Description|pattern|..." pairs become Qt's "Description (pattern);;..." filter.
QString QtFilter(const QString &pairs)
{
    const QStringList parts = pairs.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString pattern = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << (parts[i].contains(QLatin1Char('(') + pattern + QLatin1Char(')'))
                        ? parts[i]
                        : parts[i] + QStringLiteral(" (") + pattern + QLatin1Char(')'));
    }
    return filters.join(QStringLiteral(";;"));
}
} // namespace

QtDialogs::QtDialogs(QWidget *owner)
    : owner_(owner)
{ }

void QtDialogs::errorBox(const QString &text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Application Error"), Displayed(text), QMessageBox::Ok,
                    owner_);
    ShowMessageBox(box);
}

void QtDialogs::message(const QString &text, const QString &caption)
{
    QMessageBox box(QMessageBox::NoIcon, caption, Displayed(text), QMessageBox::Ok, owner_);
    ShowMessageBox(box);
}

bool QtDialogs::question(const QString &text, const QString &caption)
{
    QMessageBox box(QMessageBox::NoIcon, caption, Displayed(text), QMessageBox::Yes | QMessageBox::No, owner_);
    box.setDefaultButton(QMessageBox::Yes);
    return ShowMessageBox(box) == QMessageBox::Yes;
}

QString QtDialogs::inputBox(const QString &prompt, const QString &caption, const QString &preset)
{
    bool accepted = false;
    const QString answer
        = QInputDialog::getText(owner_, caption, Displayed(prompt), QLineEdit::Normal, preset, &accepted);
    return accepted ? answer : QString();
}

QStringList QtDialogs::openFileNames(const QString &title, const QString &filter)
{
    return QFileDialog::getOpenFileNames(owner_, title, QString(), QtFilter(filter));
}

QString QtDialogs::pickFolder(const QString &title, const QString &startFolder)
{
    return QFileDialog::getExistingDirectory(owner_, title, startFolder, QFileDialog::ShowDirsOnly);
}
