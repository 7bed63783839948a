// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's side of the conversion run: what it reads and shows.
#include "form1.h"

#include "progress_caption.h"
#include "base/dialogs.h"
#include "base/path_utilities.h"
#include "filelist/file_list_model.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>

#include <algorithm>

namespace {
// What a message box's margins and frame take of its width, in pixels.
constexpr int MessageMargins = 80;
// A line of a path is wider than a line of average characters by up to about this share.
constexpr double WideCharacterAllowance = 1.25;
constexpr int ShortestMessageLine = 20;
// Room the progress bar's frame takes on each side of its caption, in pixels.
constexpr int ProgressCaptionMargin = 6;
} // namespace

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
    // "~/Music/" is typed as a shell reads it.
    return ExpandHomeFolder(Text1->text(), QDir::homePath());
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
    const QString fitted
        = FittedProgressCaption(text, ProgressBar1->fontMetrics(), ProgressBar1->width() - 2 * ProgressCaptionMargin);
    // The bar shows its text through its format, where "%" is special.
    ProgressBar1->setFormat(QString(fitted).replace(QLatin1Char('%'), QStringLiteral("%%")));
}

void Form1::message(const QString &text)
{
    dialogs_.message(text, applicationTitle_);
}

int Form1::messageLineLength() const
{
    // A message box may grow to the whole width of a small screen, and to 1000 pixels on
    // a large one, less room at its sides.
    const int screenWidth = screen()->availableGeometry().width();
    const int boxWidth = screenWidth <= 1024 ? screenWidth : std::min(screenWidth - 480, 1000);
    const int characterWidth = std::max(1, QFontMetrics(QApplication::font("QMessageBox")).averageCharWidth());
    return std::max(ShortestMessageLine,
                    static_cast<int>((boxWidth - MessageMargins) / (characterWidth * WideCharacterAllowance)));
}
