// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's side of the conversion run: what it reads and shows.
#include "form1.h"

#include "base/dialogs.h"
#include "filelist/file_list_model.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>

void Form1::PushButton2_Click()
{
    conversionRun_.start(procedureText("PushButton2_Click"));
}

int Form1::itemCount() const
{
    return fileList_->count();
}

QString Form1::itemText(int index) const
{
    return fileList_->text(index);
}

bool Form1::saveToFolder() const
{
    return Option1->isChecked();
}

bool Form1::saveBesideOriginal() const
{
    return Option2->isChecked();
}

QString Form1::outputFolder() const
{
    return Text1->text();
}

void Form1::setBusy(bool busy)
{
    setMousePointer(busy ? MousePointer::Busy : MousePointer::Default);
}

void Form1::setProgress(double percent)
{
    ProgressBar1->setValue(qBound(0, qRound(percent), 100));
}

void Form1::setProgressText(const QString &text)
{
    // The bar shows its text through its format, where "%" is special.
    ProgressBar1->setFormat(QString(text).replace(QLatin1Char('%'), QStringLiteral("%%")));
}

void Form1::message(const QString &text)
{
    dialogs_.message(text, applicationTitle_);
}
