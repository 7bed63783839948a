#include "qt_dialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

QtDialogs::QtDialogs(QWidget *owner)
    : owner_(owner)
{
}

void QtDialogs::errorBox(const QString &text)
{
    QMessageBox::warning(owner_, QStringLiteral("Application Error"), text, QMessageBox::Ok);
}

void QtDialogs::message(const QString &text, const QString &caption)
{
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, owner_);
    box.exec();
}

bool QtDialogs::question(const QString &text, const QString &caption)
{
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Yes | QMessageBox::No, owner_);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

QString QtDialogs::inputBox(const QString &prompt, const QString &caption, const QString &preset)
{
    bool accepted = false;
    const QString answer = QInputDialog::getText(owner_, caption, prompt, QLineEdit::Normal, preset, &accepted);
    return accepted ? answer : QString();
}

QStringList QtDialogs::openFileNames(const QString &title, const QString &filter)
{
    return QFileDialog::getOpenFileNames(owner_, title, QString(), filter);
}

QString QtDialogs::pickFolder(const QString &title, const QString &startFolder)
{
    return QFileDialog::getExistingDirectory(owner_, title, startFolder, QFileDialog::ShowDirsOnly);
}
