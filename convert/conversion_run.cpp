// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion_run.h"

#include "conversion_script.h"
#include "base/error_trap.h"
#include "base/file_utilities.h"
#include "base/path_utilities.h"
#include "process_runner.h"
#include "run_report.h"
#include "staged_file.h"
#include "temp_folder.h"
#include "temp_folder_lock.h"
#include "tool_resources.h"
#include "platform/file_system.h"
#include "platform/staged_file.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <algorithm>

void PauseWithEvents(int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(10, deadline.remainingTime())));
    }
}

ConversionRun::ConversionRun(ConversionView &view, Dialogs &dialogs, Options options)
    : view_(view)
    , dialogs_(dialogs)
    , options_(std::move(options))
    , delivery_(options_.style)
{
    if (!options_.pause)
        options_.pause = PauseWithEvents;
}

QString ConversionRun::Destination(const QString &source, bool saveToFolder, bool saveBesideOriginal,
                                   const QString &outputFolder, PathStyle style)
{
    // The output name comes from the file name alone: a dot in a folder name must not
    // cut the name short (two sources would share one result).
    const QString name = StripExtension(GetFileNamePart(source, style)) + QStringLiteral(".aac");
    const QChar separator = QLatin1Char(SeparatorOf(style));
    if (saveToFolder)
        return NormalizePath(outputFolder + separator + name, style);
    if (saveBesideOriginal)
        return NormalizePath(GetFolderPart(source, style) + separator + name, style);
    return {};
}

void ConversionRun::start(const QString &procedureText)
{
    ErrorTrap trap(dialogs_, procedureText);
    if (trap.test(100, [&] { return IsConverting; }))
        return;
    trap.run(102, [&] { IsConverting = true; });
    if (readyToStart(trap))
        convertInTemp(trap);
    // The last step, however the run ended.
    trap.run(206, [&] { IsConverting = false; });
}

bool ConversionRun::readyToStart(ErrorTrap &trap)
{
    if (trap.test(104, [&] { return view_.itemCount() <= 0; })) {
        trap.run(204, [&] { view_.message(QStringLiteral("No files added.")); });
        return false;
    }
    if (trap.test(106, [&] { return !view_.saveToFolder() && !view_.saveBesideOriginal(); })) {
        // Without a save option no destination can be formed.
        trap.run([&] {
            view_.message(QStringLiteral("No save option is selected. Please choose where to save the results."));
        });
        return false;
    }
    if (trap.test(106, [&] { return !view_.saveBesideOriginal() && !FolderExists(view_.outputFolder()); })) {
        trap.run(202, [&] { view_.message(QStringLiteral("Folder does not exist. Please select another folder.")); });
        return false;
    }
    return true;
}

void ConversionRun::convertInTemp(ErrorTrap &trap)
{
    trap.run(108, [&] { view_.setBusy(true); });
    trap.run([&] { temp_ = TempFolder(); });
    if (temp_.isEmpty()) {
        // There is no safe place for the tools; the failure was reported.
        trap.run(194, [&] { view_.setBusy(false); });
        return;
    }
    takeTempFolder(trap);
    const PathStyle style = options_.style;
    const StagedTools tools{tempPath(LameFileName(style)), tempPath(AacencFileName(style)),
                            tempPath(ScriptFileName(style))};
    if (!stageTools(trap, tools)) {
        trap.run([&] { lock_.release(); });
        temp_.clear();
        trap.run(194, [&] { view_.setBusy(false); });
        trap.run(198, [&] { view_.setProgressText(QStringLiteral("Progress Bar")); });
        return;
    }
    const QString command = QLatin1Char('"') + tools.script + QLatin1Char('"');
    const QStringList items = listedItems(trap);
    const QList<FailedItem> failed = convertItems(trap, command, items);
    const QString failedList = writeFailedList(trap, failed);
    endRun(trap, tools, int(items.size()), failed, failedList);
}

void ConversionRun::takeTempFolder(ErrorTrap &trap)
{
    // The files in TEMP have fixed names: one run at a time may use the folder. A lock
    // that cannot be made (no TEMP, or one the user may not write to) is reported, and
    // the run goes on to meet the same failure at each of its steps in that folder.
    trap.run([&] {
        LockTempFolder(
            lock_, tempPath(QLatin1String(TempName::RunLock)),
            [&] { view_.setProgressText(WaitingForTempFolderCaption()); }, PauseWithEvents);
    });
    // Copies into TEMP cut off when an earlier window was killed.
    trap.run([&] { platform::RemoveStaleStagedFiles(QFile::encodeName(temp_).toStdString(), {".mp3", ".nfo"}); });
}

bool ConversionRun::stageTools(ErrorTrap &trap, const StagedTools &tools)
{
    // Without a decoder that can be trusted, nothing is staged: its failure is the run's report.
    QByteArray image;
    bool decoderRead = false;
    trap.run(110, [&] {
        image = LoadInstalledDecoder(options_.decoderSource);
        decoderRead = true;
    });
    if (!decoderRead)
        return false;
    // Set when a tool or the script in TEMP may be someone else's: nothing is run then.
    bool foreign = false;
    auto staged = [&](StagedFile file) { foreign = foreign || file == StagedFile::Foreign; };
    trap.run(112, [&] { staged(StageTool(image, tools.lame)); });
    trap.run(114, [&] { image = LoadToolResource(ToolResource::Aacenc); });
    trap.run(116, [&] { staged(StageTool(image, tools.aacenc)); });
    trap.run(118, [] { QCoreApplication::processEvents(); });
    trap.run(132, [&] { staged(StageScript(ConversionScriptText(temp_, options_.style), tools.script)); });
    if (foreign)
        trap.run(134, [&] { throw ForeignToolsError(temp_); });
    return !foreign;
}

QStringList ConversionRun::listedItems(ErrorTrap &trap) const
{
    // The run converts the list as it stands now: items carried, added or removed
    // during the run change what the list shows, not what is converted.
    QStringList items;
    trap.run(136, [&] {
        const int count = view_.itemCount();
        for (int index = 1; index <= count; ++index)
            items << view_.itemText(index);
    });
    return items;
}

QList<FailedItem> ConversionRun::convertItems(ErrorTrap &trap, const QString &command, const QStringList &items)
{
    const int count = int(items.size());
    QList<FailedItem> failed;
    delivery_.clear();
    for (int index = 1; index <= count; ++index) {
        const QString &source = items[index - 1];
        const ItemOutcome outcome = convertItem(trap, command, index, source);
        if (outcome.kind == ItemOutcome::Converted)
            continue;
        failed << FailedItem{source, outcome.reason};
        if (outcome.kind == ItemOutcome::ScriptNotStarted) {
            // The same script serves every item: none of the others can be converted either.
            for (int rest = index; rest < count; ++rest)
                failed << FailedItem{items[rest], FailureReason::ToolsNotStarted};
            break;
        }
    }
    delivery_.clear();
    return failed;
}

QString ConversionRun::writeFailedList(ErrorTrap &trap, const QList<FailedItem> &failed) const
{
    // The closing message names the first few; the whole list goes to a file the user can open.
    QString failedList;
    if (failed.size() > MaxFailedNamesShown) {
        trap.run([&] {
            const QString path = tempPath(QLatin1String(TempName::FailedList));
            WriteOwnFile(FailedItemsList(failed).toUtf8(), path, PrivateFileMode);
            failedList = path;
        });
    }
    return failedList;
}

void ConversionRun::endRun(ErrorTrap &trap, const StagedTools &tools, int itemCount, const QList<FailedItem> &failed,
                           const QString &failedList)
{
    trap.run(188, [&] { RemoveFile(tools.script); });
    trap.run(190, [&] { RemoveFile(tools.lame); });
    trap.run(192, [&] { RemoveFile(tools.aacenc); });
    // Free before the closing message, which waits for the user.
    trap.run([&] { lock_.release(); });
    temp_.clear();
    trap.run(194, [&] { view_.setBusy(false); });
    trap.run(196, [&] { view_.setProgress(0); });
    trap.run(198, [&] { view_.setProgressText(QStringLiteral("Progress Bar")); });
    trap.run(200, [&] { view_.message(ClosingMessage(itemCount, failed, view_.messageLineLength(), failedList)); });
}

QString ConversionRun::tempPath(const QString &name) const
{
    return TempFilePath(temp_, name, options_.style);
}

void ConversionRun::abandon()
{
    if (!IsConverting || temp_.isEmpty())
        return;
    EndWaitedProcess();
    // The window is closing: no yielding to the event loop from here on.
    const PathStyle style = options_.style;
    for (const QString &name :
         {QString::fromLatin1(TempName::AudioNfo), QString::fromLatin1(TempName::AudioWav),
          QString::fromLatin1(TempName::AudioAac), ScriptFileName(style), LameFileName(style), AacencFileName(style)})
        DeleteFileEntry(tempPath(name));
    lock_.release();
}
