#include "conversion_run.h"

#include "conversion_script.h"
#include "base/file_utilities.h"
#include "base/path_utilities.h"
#include "process_runner.h"
#include "staged_file.h"
#include "temp_folder.h"
#include "temp_folder_lock.h"
#include "tool_resources.h"
#include "base/error_trap.h"
#include "platform/file_lock.h"
#include "platform/file_system.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

namespace {
constexpr int MaxFailedNamesShown = 10;

// The script deletes staged files, and a read-only copy of a read-only source would
// stay behind as a marker that never goes away.
void MakeWritable(const QString &path)
{
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
}

// Replacing by rename would get past the file's own write protection.
bool IsReadOnlyFile(const QString &path)
{
    int attributes = 0;
    return ReadFileAttributes(path, attributes) == 0 && (attributes & FileAttribute::ReadOnly);
}
} // namespace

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

QString ConversionRun::ClosingMessage(int itemCount, const QStringList &failed)
{
    QString text = QStringLiteral("Done.");
    if (failed.isEmpty())
        return text;
    text += QStringLiteral("\r\r%1 of %2 files could not be converted:").arg(failed.size()).arg(itemCount);
    for (qsizetype i = 0; i < failed.size() && i < MaxFailedNamesShown; ++i)
        text += QLatin1Char('\r') + failed[i];
    if (failed.size() > MaxFailedNamesShown)
        text += QStringLiteral("\r... and %1 more").arg(failed.size() - MaxFailedNamesShown);
    return text;
}

void ConversionRun::PushButton2_Click()
{
    ErrorTrap trap(dialogs_, FormProcedureText(QStringLiteral("PushButton2_Click")));
    if (trap.test(100, [&] { return IsConverting; }))
        return;
    trap.run(102, [&] { IsConverting = true; });

    // Runs the validation messages, then ends the run as the last step does.
    auto finish = [&] { trap.run(206, [&] { IsConverting = false; }); };

    if (trap.test(104, [&] { return view_.itemCount() <= 0; })) {
        trap.run(204, [&] { view_.message(QStringLiteral("No files added.")); });
        return finish();
    }
    if (trap.test(106, [&] { return !view_.saveToFolder() && !view_.saveBesideOriginal(); })) {
        // Without a save option no destination can be formed.
        trap.run([&] {
            view_.message(QStringLiteral("No save option is selected. Please choose where to save the results."));
        });
        return finish();
    }
    if (trap.test(106, [&] { return !view_.saveBesideOriginal() && !FolderExists(view_.outputFolder()); })) {
        trap.run(202, [&] { view_.message(QStringLiteral("Folder does not exist. Please select another folder.")); });
        return finish();
    }

    trap.run(108, [&] { view_.setBusy(true); });
    QString temp;
    trap.run([&] { temp = TempFolder(); });
    if (temp.isEmpty()) {
        // There is no safe place for the tools; the failure was reported.
        trap.run(194, [&] { view_.setBusy(false); });
        return finish();
    }
    const PathStyle style = options_.style;
    // The files in TEMP have fixed names: one run at a time may use the folder. A lock
    // that cannot be made (no TEMP, or one the user may not write to) is reported, and
    // the run goes on to meet the same failure at each of its steps in that folder.
    ExclusiveFileLock lock;
    trap.run([&] {
        LockTempFolder(lock, TempFilePath(temp, QLatin1String(TempName::RunLock), style),
                       [&] { view_.setProgressText(WaitingForTempFolderCaption()); }, PauseWithEvents);
    });
    const QString lame = TempFilePath(temp, LameFileName(style), style);
    const QString aacenc = TempFilePath(temp, AacencFileName(style), style);
    // Set when a tool or the script in TEMP may be someone else's: nothing is run then.
    bool foreign = false;
    auto staged = [&](StagedFile file) { foreign = foreign || file == StagedFile::Foreign; };
    QByteArray image;
    trap.run(110, [&] { image = LoadToolResource(ToolResource::Lame); });
    trap.run(112, [&] { staged(StageTool(image, lame)); });
    trap.run(114, [&] { image = LoadToolResource(ToolResource::Aacenc); });
    trap.run(116, [&] { staged(StageTool(image, aacenc)); });
    trap.run(118, [] { QCoreApplication::processEvents(); });

    const QString scriptPath = TempFilePath(temp, ScriptFileName(style), style);
    trap.run(132, [&] { staged(StageScript(ConversionScriptText(temp, style), scriptPath)); });
    if (foreign) {
        trap.run(134, [&] { throw ForeignToolsError(temp); });
        trap.run(194, [&] { view_.setBusy(false); });
        trap.run(198, [&] { view_.setProgressText(QStringLiteral("Progress Bar")); });
        return finish();
    }
    const QString command = QLatin1Char('"') + scriptPath + QLatin1Char('"');

    QStringList failed;
    int count = 0;
    trap.run(136, [&] { count = view_.itemCount(); });
    for (int index = 1; index <= count; ++index) {
        QString source;
        const ItemOutcome outcome = convertItem(trap, temp, command, index, source);
        if (outcome == ItemOutcome::Converted)
            continue;
        failed << (source.isEmpty() ? QStringLiteral("(item %1)").arg(index) : source);
        if (outcome == ItemOutcome::ScriptNotStarted) {
            // The same script serves every item: none of the others can be converted either.
            for (int rest = index + 1; rest <= count; ++rest) {
                QString name = QStringLiteral("(item %1)").arg(rest);
                try {
                    name = view_.itemText(rest);
                } catch (const AppError &) {
                    // removed from the list meanwhile: named by position
                }
                failed << name;
            }
            break;
        }
    }

    trap.run(188, [&] { RemoveFile(scriptPath); });
    trap.run(190, [&] { RemoveFile(lame); });
    trap.run(192, [&] { RemoveFile(aacenc); });
    // Free before the closing message, which waits for the user.
    trap.run([&] { lock.release(); });
    trap.run(194, [&] { view_.setBusy(false); });
    trap.run(196, [&] { view_.setProgress(0); });
    trap.run(198, [&] { view_.setProgressText(QStringLiteral("Progress Bar")); });
    trap.run(200, [&] { view_.message(ClosingMessage(count, failed)); });
    finish();
}

ConversionRun::ItemOutcome ConversionRun::convertItem(ErrorTrap &trap, const QString &temp, const QString &command,
                                                      int index, QString &source)
{
    const PathStyle style = options_.style;
    auto tempPath = [&](const char *name) { return TempFilePath(temp, QLatin1String(name), style); };
    const QString staged = tempPath(TempName::AudioMp3);
    const QString marker = tempPath(TempName::AudioNfo);
    const QString result = tempPath(TempName::AudioAac);

    trap.run(138, [] { QCoreApplication::processEvents(); });
    trap.run(140, [&] { view_.setBusy(true); });
    trap.run(142, [&] { view_.setProgress(static_cast<double>(index) / view_.itemCount() * 100.0); });
    trap.run(144, [&] { source = view_.itemText(index); });
    if (source.isEmpty())
        return ItemOutcome::Failed; // the item was removed during the run
    // The run deletes and rewrites its own files in TEMP: a source that is one of them
    // (the staged copy left by an earlier run, say) would be lost.
    const QString wav = tempPath(TempName::AudioWav);
    for (const QString &own : {staged, marker, wav, result}) {
        if (IsSameEntry(source, own))
            return ItemOutcome::Failed;
    }
    trap.run(146, [&] { view_.setProgressText(QStringLiteral("Processing: ") + GetFileNamePart(source, style)); });
    trap.run(148, [] { QCoreApplication::processEvents(); });
    trap.run(150, [&] { options_.pause(options_.pauseMilliseconds); });
    bool stagedAfresh = false;
    trap.run(152, [&] {
        RemoveFile(staged);
        stagedAfresh = !PathExists(staged);
    });
    trap.run(154, [&] {
        CopyFileChecked(source, staged);
        MakeWritable(staged);
    });
    trap.run(156, [&] { RemoveFile(wav); });
    trap.run(158, [&] { RemoveFile(result); });
    trap.run(160, [&] { RemoveFile(marker); });
    // The tools run only on this item's own copy with nothing left over beside it: a
    // source that could not be staged, or a file that could not be removed (another
    // user's, in a shared TEMP), would have them convert something else as this item.
    bool clean = false;
    trap.run([&] {
        clean = stagedAfresh && PathExists(staged) && !PathExists(wav) && !PathExists(result) && !PathExists(marker);
    });
    if (!clean)
        return ItemOutcome::Failed;
    trap.run(162, [&] {
        CopyFileChecked(staged, marker);
        MakeWritable(marker);
    });

    qint32 exitCode = 0;
    trap.run(164, [&] { exitCode = RunAndWait(command, 0, temp); });
    if (exitCode < 0) {
        trap.run([&] { throw AppError(exitCode - ErrorBase); });
        return ItemOutcome::ScriptNotStarted;
    }
    // The script has ended: a marker still there means it did not get through.
    bool finished = true;
    trap.run(166, [&] {
        if (PathExists(marker)) {
            finished = false;
            RemoveFile(marker);
        }
    });

    QString destination;
    trap.run(170, [&] {
        destination = Destination(source, view_.saveToFolder(), view_.saveBesideOriginal(), view_.outputFolder(), style);
    });
    bool converted = false;
    // A destination is replaced only by a fresh, non-empty result, and never when it is
    // the source itself, the result (TEMP as the output folder), which is removed below,
    // or a file the user made read-only.
    trap.run(180, [&] {
        converted = finished && !destination.isEmpty() && QFileInfo(result).size() > 0
            && !IsSameEntry(source, destination) && !IsSameEntry(result, destination) && !IsReadOnlyFile(destination)
            && FolderExists(GetFolderPart(destination, style));
    });
    if (converted)
        trap.run(182, [&] { converted = CopyFileReplacing(result, destination) == 0; });
    trap.run(184, [&] { RemoveFile(result); });
    return converted ? ItemOutcome::Converted : ItemOutcome::Failed;
}
