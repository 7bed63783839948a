// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt_dialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {
// Message texts break lines with bare carriage returns too; Qt's labels need line feeds.
QString Displayed(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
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
    QMessageBox::warning(owner_, QStringLiteral("Application Error"), Displayed(text), QMessageBox::Ok);
}

void QtDialogs::message(const QString &text, const QString &caption)
{
    QMessageBox box(QMessageBox::NoIcon, caption, Displayed(text), QMessageBox::Ok, owner_);
    box.exec();
}

bool QtDialogs::question(const QString &text, const QString &caption)
{
    QMessageBox box(QMessageBox::NoIcon, caption, Displayed(text), QMessageBox::Yes | QMessageBox::No, owner_);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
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
