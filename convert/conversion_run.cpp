// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion_run.h"

#include "adts_scan.h"
#include "conversion_script.h"
#include "base/file_utilities.h"
#include "base/path_utilities.h"
#include "off_window_thread.h"
#include "process_runner.h"
#include "run_report.h"
#include "staged_file.h"
#include "temp_folder.h"
#include "temp_folder_lock.h"
#include "tool_resources.h"
#include "base/error_trap.h"
#include "engine/audio/format_probe.h"
#include "engine/bitstream/aac_length_fit.h"
#include "engine/bitstream/mpeg_frame_scan.h"
#include "platform/file_lock.h"
#include "platform/comparable_path.h"
#include "platform/file_system.h"
#include "platform/name_refusing_file_system.h"
#include "platform/staged_file.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {
// The staged copy stays in TEMP after the run, which may be a folder others share: for
// its owner's eyes only, as the script is. Its marker copy takes the same bits, and the
// script can delete both.
constexpr int PrivateFileMode = 0600;

void CopyPrivately(const QString &source, const QString &target)
{
    if (FileExists(source))
        CopyFileReplacing(source, target, PrivateFileMode);
}

// The characters of a name that FAT, exFAT and NTFS do not allow, as they stand in it ("" when none).
QString CharactersRefusedInNames(const QString &name)
{
    QString refused;
    for (const QChar c : name) {
        const bool printableRefused
            = c.unicode() < 0x80 && platform::RefusedNameCharacters.find(char(c.unicode())) != std::string_view::npos;
        if ((printableRefused || c.unicode() < 0x20) && !refused.contains(c))
            refused += c;
    }
    return refused;
}

// Why a source could not be copied into TEMP, in the words of the closing message.
QString NotStagedReason(const QString &source, const QString &tempFolder, const CopyFailure &failure)
{
    if (!failure.inSource)
        return FailureReason::NotStaged(tempFolder, failure.error);
    if (failure.error == EINVAL)
        return FailureReason::NotRegularFile;
    // A name with bytes that are not UTF-8 reached the list with each replaced by U+FFFD.
    if (failure.error == ENOENT && source.contains(QChar::ReplacementCharacter))
        return FailureReason::NameNotUtf8;
    return FailureReason::Unreadable(failure.error);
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

void ConversionRun::start(const QString &procedureText)
{
    ErrorTrap trap(dialogs_, procedureText);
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
    trap.run([&] { temp_ = TempFolder(); });
    if (temp_.isEmpty()) {
        // There is no safe place for the tools; the failure was reported.
        trap.run(194, [&] { view_.setBusy(false); });
        return finish();
    }
    const PathStyle style = options_.style;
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
    const QString lame = tempPath(LameFileName(style));
    const QString aacenc = tempPath(AacencFileName(style));
    const QString scriptPath = tempPath(ScriptFileName(style));
    if (!stageTools(trap, lame, aacenc, scriptPath)) {
        trap.run([&] { lock_.release(); });
        temp_.clear();
        trap.run(194, [&] { view_.setBusy(false); });
        trap.run(198, [&] { view_.setProgressText(QStringLiteral("Progress Bar")); });
        return finish();
    }
    const QString command = QLatin1Char('"') + scriptPath + QLatin1Char('"');

    // The run converts the list as it stands now: items carried, added or removed
    // during the run change what the list shows, not what is converted.
    QStringList items;
    trap.run(136, [&] {
        const int count = view_.itemCount();
        for (int index = 1; index <= count; ++index)
            items << view_.itemText(index);
    });
    const int count = int(items.size());
    QList<FailedItem> failed;
    delivered_.clear();
    for (int index = 1; index <= count; ++index) {
        const QString &source = items[index - 1];
        const ItemOutcome outcome = convertItem(trap, command, index, count, source);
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
    delivered_.clear();
    cleanedFolders_.clear();
    // The closing message names the first few; the whole list goes to a file the user can open.
    QString failedList;
    if (failed.size() > MaxFailedNamesShown) {
        trap.run([&] {
            const QString path = tempPath(QLatin1String(TempName::FailedList));
            WriteOwnFile(FailedItemsList(failed).toUtf8(), path, PrivateFileMode);
            failedList = path;
        });
    }

    trap.run(188, [&] { RemoveFile(scriptPath); });
    trap.run(190, [&] { RemoveFile(lame); });
    trap.run(192, [&] { RemoveFile(aacenc); });
    // Free before the closing message, which waits for the user.
    trap.run([&] { lock_.release(); });
    temp_.clear();
    trap.run(194, [&] { view_.setBusy(false); });
    trap.run(196, [&] { view_.setProgress(0); });
    trap.run(198, [&] { view_.setProgressText(QStringLiteral("Progress Bar")); });
    trap.run(200, [&] { view_.message(ClosingMessage(count, failed, view_.messageLineLength(), failedList)); });
    finish();
}

bool ConversionRun::stageTools(ErrorTrap &trap, const QString &lame, const QString &aacenc, const QString &scriptPath)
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
    trap.run(112, [&] { staged(StageTool(image, lame)); });
    trap.run(114, [&] { image = LoadToolResource(ToolResource::Aacenc); });
    trap.run(116, [&] { staged(StageTool(image, aacenc)); });
    trap.run(118, [] { QCoreApplication::processEvents(); });
    trap.run(132, [&] { staged(StageScript(ConversionScriptText(temp_, options_.style), scriptPath)); });
    if (foreign)
        trap.run(134, [&] { throw ForeignToolsError(temp_); });
    return !foreign;
}

QString ConversionRun::tempPath(const QString &name) const
{
    return TempFilePath(temp_, name, options_.style);
}

QString ConversionRun::notClearedReason(const QString &path) const
{
    return FailureReason::TempNotCleared(temp_, GetFileNamePart(path, options_.style), EntryOwnerName(path));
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

bool ConversionRun::offThread(const QString &reasonIfStalled, std::function<void(ProgressCounter &)> work)
{
    if (stalled_)
        return false;
    if (RunOffWindowThread(std::move(work), options_.timeLimitMilliseconds))
        return true;
    stalled_ = reasonIfStalled;
    return false;
}

ConversionRun::ItemOutcome ConversionRun::convertItem(ErrorTrap &trap, const QString &command, int index, int count,
                                                      const QString &source)
{
    const PathStyle style = options_.style;
    const QString staged = tempPath(QLatin1String(TempName::AudioMp3));
    const QString marker = tempPath(QLatin1String(TempName::AudioNfo));
    const QString result = tempPath(QLatin1String(TempName::AudioAac));
    const QString wav = tempPath(QLatin1String(TempName::AudioWav));
    // Each read of the source or of TEMP runs away from the window's thread: a FIFO, a pulled
    // stick or a stalled network mount can keep a read waiting for good, and the window must
    // go on answering (closing it included). A step that makes no progress for the time limit
    // ends the item.
    stalled_.reset();
    const int stallSeconds = std::max(1, options_.timeLimitMilliseconds / 1000);
    const QString sourceStalled = FailureReason::SourceStalled(stallSeconds);
    const QString tempStalled = FailureReason::TempStalled(temp_, stallSeconds);

    trap.run(138, [] { QCoreApplication::processEvents(); });
    trap.run(140, [&] { view_.setBusy(true); });
    trap.run(142, [&] { view_.setProgress(static_cast<double>(index) / count * 100.0); });
    trap.run(146, [&] { view_.setProgressText(QStringLiteral("Processing: ") + GetFileNamePart(source, style)); });
    // The run deletes and rewrites its own files in TEMP: a source that is one of them
    // (the staged copy left by an earlier run, say) would be lost.
    auto isOwnFile = std::make_shared<bool>(false);
    offThread(sourceStalled, [source, isOwnFile, own = QStringList{staged, marker, wav, result}](ProgressCounter &) {
        *isOwnFile
            = std::any_of(own.begin(), own.end(), [&](const QString &file) { return IsSameEntry(source, file); });
    });
    if (stalled_)
        return Failed(*stalled_);
    if (*isOwnFile)
        return Failed(FailureReason::IsTemporaryFile);
    trap.run(148, [] { QCoreApplication::processEvents(); });
    trap.run(150, [&] { options_.pause(options_.pauseMilliseconds); });
    auto stagedAfresh = std::make_shared<bool>(false);
    trap.run(152, [&] {
        offThread(tempStalled, [staged, stagedAfresh](ProgressCounter &) {
            DeleteFileEntry(staged);
            *stagedAfresh = !PathExists(staged);
        });
    });
    auto copied = std::make_shared<CopyFailure>();
    trap.run(154, [&] {
        // A copy left behind must not take the staged name from a later item's copy.
        auto abandoned = std::make_shared<std::atomic<bool>>(false);
        const bool ended = offThread(sourceStalled, [source, staged, copied, abandoned](ProgressCounter &progress) {
            *copied = CopyFileWatched(source, staged, PrivateFileMode, [&](qint64 bytes) {
                progress.store(bytes);
                return !abandoned->load();
            });
        });
        if (!ended)
            abandoned->store(true);
    });
    // The tools run only on this item's own copy with nothing left over beside it: a
    // source that could not be staged, or a file that could not be removed (another
    // user's, in a shared TEMP), would have them convert something else as this item.
    auto leftOver = std::make_shared<QString>();
    const auto remove = [&](const QString &file) {
        offThread(tempStalled, [file, leftOver](ProgressCounter &) {
            DeleteFileEntry(file);
            if (leftOver->isEmpty() && PathExists(file))
                *leftOver = file;
        });
    };
    trap.run(156, [&] { remove(wav); });
    trap.run(158, [&] { remove(result); });
    trap.run(160, [&] { remove(marker); });
    if (stalled_)
        return Failed(*stalled_);
    if (!*stagedAfresh)
        return Failed(notClearedReason(staged));
    if (copied->error)
        return Failed(NotStagedReason(source, temp_, *copied));
    if (!leftOver->isEmpty())
        return Failed(notClearedReason(*leftOver));
    // The tools would turn anything else into noise or nothing. FFmpeg's probe weighs
    // the whole start of the file; the frame scan counts the audio for the time limit
    // and for the check of the result.
    auto scan = std::make_shared<engine::MpegFrameScan>();
    trap.run([&] {
        offThread(tempStalled, [native = QFile::encodeName(staged).toStdString(), scan](ProgressCounter &) {
            if (engine::IsMp3(engine::ProbeFormat(native)))
                *scan = engine::ScanMpegFrames(native);
        });
    });
    if (stalled_)
        return Failed(*stalled_);
    if (scan->frames == 0)
        return Failed(FailureReason::NotMp3);
    trap.run(162,
             [&] { offThread(tempStalled, [staged, marker](ProgressCounter &) { CopyPrivately(staged, marker); }); });
    if (stalled_)
        return Failed(*stalled_);

    const qint64 limit
        = options_.timeLimitMilliseconds + qint64(scan->seconds / 60 * options_.timeLimitMillisecondsPerAudioMinute);
    qint32 exitCode = 0;
    bool timedOut = false;
    // The tools hold the TEMP folder's lock as long as they run, even when this program
    // is killed outright: no other run can stage its files under theirs meanwhile.
    trap.run(164, [&] { exitCode = RunAndWait(command, 0, temp_, limit, &timedOut, lock_.handle()); });
    if (timedOut) {
        // As after any item, the staged copy stays.
        for (const QString &file : {marker, wav, result})
            RemoveFile(file);
        return Failed(FailureReason::TookTooLong);
    }
    if (exitCode < 0) {
        trap.run([&] { throw AppError(exitCode - ErrorBase); });
        return {ItemOutcome::ScriptNotStarted, FailureReason::ToolsNotStarted};
    }
    // The script has ended: a marker still there means it did not get through.
    bool finished = true;
    trap.run(166, [&] {
        if (PathExists(marker)) {
            finished = false;
            RemoveFile(marker);
        }
    });
    ItemOutcome outcome = Failed(FailureReason::ToolsFailed);
    if (finished && QFileInfo(result).size() > 0)
        outcome = deliver(trap, source, result, scan->seconds);
    if (outcome.reason == FailureReason::ToolsFailed || outcome.reason == FailureReason::OnlyPart)
        outcome.reason = tempRoomReason(*scan).value_or(outcome.reason);
    trap.run(184, [&] { RemoveFile(result); });
    return outcome;
}

std::optional<QString> ConversionRun::tempRoomReason(const engine::MpegFrameScan &scan) const
{
    // The decoder writes 16-bit samples at the source's rate; two channels at most.
    const qint64 needed = qint64(scan.seconds * scan.sampleRate) * 2 * 2;
    const qint64 free = QStorageInfo(temp_).bytesAvailable();
    if (free < 0 || free >= needed)
        return std::nullopt;
    return FailureReason::TempTooSmall(temp_, free, needed);
}

ConversionRun::ItemOutcome ConversionRun::deliver(ErrorTrap &trap, const QString &source, const QString &result,
                                                  double sourceSeconds)
{
    const PathStyle style = options_.style;

    // A decoder that stopped early (at a change of sample rate, say) leaves a short result.
    const AdtsScan encoded = ScanAdtsFile(result);
    if (encoded.sampleRate <= 0
        || engine::FitOfAacFrames(encoded.samples / engine::AacFrameSamples,
                                  engine::AacFramesIn(sourceSeconds, encoded.sampleRate))
            == engine::AacLengthFit::Short)
        return Failed(FailureReason::OnlyPart);

    QString destination;
    trap.run(170, [&] {
        destination
            = Destination(source, view_.saveToFolder(), view_.saveBesideOriginal(), view_.outputFolder(), style);
    });
    // A destination is replaced only by a fresh, complete result, and never when it is
    // the source itself, the result (TEMP as the output folder), which is removed after,
    // a file the user made read-only, or the result of another source in this run.
    if (destination.isEmpty())
        return Failed(FailureReason::NotWritten(QStringLiteral("no save option is selected")));
    // Where the destination's file system ignores letter case, names are compared as it compares
    // them as well: it may give each spelling of one name an identity of its own (FUSE does).
    const auto folded
        = [](const QString &path) { return platform::ComparablePath(QFile::encodeName(path).toStdString(), true); };
    const auto ignoresCaseBeside = [](const QString &path) {
        return platform::IgnoresLetterCase(std::filesystem::path(QFile::encodeName(path).toStdString()).parent_path());
    };
    const bool ignoresCase = ignoresCaseBeside(destination);
    const std::filesystem::path foldedDestination = ignoresCase ? folded(destination) : std::filesystem::path();
    if (IsSameEntry(source, destination) || (ignoresCase && folded(source) == foldedDestination))
        return Failed(FailureReason::WouldReplaceSource);
    if (IsSameEntry(result, destination) || (ignoresCase && folded(result) == foldedDestination))
        return Failed(FailureReason::IsTemporaryFile);
    EntryIdentity sourceIdentity;
    const bool sourceKnown = ReadEntryIdentity(source, sourceIdentity) == 0;
    // This item's source listed again: by another path, or another spelling where its name ignores case.
    const auto isThisSource = [&](const Delivered &earlier) {
        if (earlier.source == source
            || (sourceKnown && earlier.sourceKnown && earlier.sourceIdentity == sourceIdentity))
            return true;
        return ignoresCaseBeside(source) && folded(earlier.source) == folded(source);
    };
    EntryIdentity existing;
    if (ReadEntryIdentity(destination, existing) == 0) {
        const auto byIdentity = delivered_.byIdentity.find(existing);
        const auto byName = delivered_.byFoldedName.find(foldedDestination);
        if ((byIdentity != delivered_.byIdentity.end() && !isThisSource(byIdentity->second))
            || (ignoresCase && byName != delivered_.byFoldedName.end() && !isThisSource(byName->second)))
            return Failed(FailureReason::SameResultName);
        if (IsReadOnlyFile(destination))
            return Failed(FailureReason::NotWritten(QStringLiteral("the existing file is read-only")));
    }
    if (!FolderExists(GetFolderPart(destination, style)))
        return Failed(FailureReason::NotWritten(QStringLiteral("the folder does not exist")));

    int error = 0;
    const QString folder = GetFolderPart(destination, style);
    // Copies cut off when an earlier window was killed are named as hidden files beside the results.
    if (!cleanedFolders_.contains(folder)) {
        cleanedFolders_.insert(folder);
        platform::RemoveStaleStagedFiles(QFile::encodeName(folder).toStdString(), {".aac"});
    }
    trap.run(182, [&] { error = CopyFileReplacing(result, destination); });
    if (error == ENOENT || error == EINVAL) {
        // The folder is there (see above): a file system that refuses some characters in names.
        if (const QString refused = CharactersRefusedInNames(GetFileNamePart(destination, style)); !refused.isEmpty())
            return Failed(FailureReason::NameNotAllowed(refused));
    }
    if (error != 0)
        return Failed(FailureReason::NotWritten(error));
    const Delivered delivered{source, sourceIdentity, sourceKnown};
    EntryIdentity written;
    if (ReadEntryIdentity(destination, written) == 0)
        delivered_.byIdentity[written] = delivered;
    if (ignoresCase)
        delivered_.byFoldedName[foldedDestination] = delivered;
    return {ItemOutcome::Converted, {}};
}
