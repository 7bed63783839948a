// SPDX-License-Identifier: GPL-3.0-or-later
// The conversion of one listed item: its source staged in TEMP, the tools run on the copy, and
// their result checked and delivered.
#include "conversion_run.h"

#include "adts_scan.h"
#include "conversion_script.h"
#include "base/error_trap.h"
#include "base/file_utilities.h"
#include "base/path_utilities.h"
#include "process_runner.h"
#include "run_report.h"
#include "engine/audio/format_probe.h"
#include "engine/bitstream/aac_length_fit.h"
#include "engine/bitstream/mpeg_frame_scan.h"
#include "platform/file_system.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

// The marker copy is made only of a staged copy that is there.
void CopyIfPresent(const QString &source, const QString &target, int mode)
{
    if (FileExists(source))
        CopyFileReplacing(source, target, mode);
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

} // namespace

ConversionRun::ItemOutcome ConversionRun::convertItem(ErrorTrap &trap, const QString &command, int index,
                                                      const QString &source)
{
    // Each read of the source or of TEMP runs away from the window's thread: a FIFO, a pulled
    // stick or a stalled network mount can keep a read waiting for good, and the window must
    // go on answering (closing it included). A step that makes no progress for the time limit
    // ends the item.
    const Item item = itemOf(source);
    stalled_.reset();
    showItemProgress(trap, index, source);
    if (std::optional<ItemOutcome> ended = refuseRunFile(item))
        return *ended;
    trap.run(148, [] { QCoreApplication::processEvents(); });
    trap.run(150, [&] { options_.pause(options_.pauseMilliseconds); });
    if (std::optional<ItemOutcome> ended = stageSource(trap, item))
        return *ended;
    engine::MpegFrameScan scan;
    if (std::optional<ItemOutcome> ended = scanStaged(trap, item, scan))
        return *ended;
    if (std::optional<ItemOutcome> ended = runTools(trap, command, item, scan.seconds))
        return *ended;
    return takeResult(trap, item, scan);
}

ConversionRun::Item ConversionRun::itemOf(const QString &source) const
{
    const int stallSeconds = std::max(1, options_.timeLimitMilliseconds / 1000);
    return Item{source,
                tempPath(QLatin1String(TempName::AudioMp3)),
                tempPath(QLatin1String(TempName::AudioNfo)),
                tempPath(QLatin1String(TempName::AudioWav)),
                tempPath(QLatin1String(TempName::AudioAac)),
                FailureReason::SourceStalled(stallSeconds),
                FailureReason::TempStalled(temp_, stallSeconds)};
}

void ConversionRun::showItemProgress(ErrorTrap &trap, int index, const QString &source)
{
    trap.run(138, [] { QCoreApplication::processEvents(); });
    trap.run(140, [&] { view_.setBusy(true); });
    // The bar measures against the list as it stands now, so files added during the run keep
    // it short of full; never below the item itself, so that it stays within 0 to 100.
    trap.run(142, [&] { view_.setProgress(static_cast<double>(index) / std::max(view_.itemCount(), index) * 100.0); });
    trap.run(146,
             [&] { view_.setProgressText(QStringLiteral("Processing: ") + GetFileNamePart(source, options_.style)); });
}

std::optional<ConversionRun::ItemOutcome> ConversionRun::refuseRunFile(const Item &item)
{
    // The run deletes and rewrites its own files in TEMP: a source that is one of them
    // (the staged copy left by an earlier run, say) would be lost.
    auto isOwnFile = std::make_shared<bool>(false);
    offThread(item.sourceStalled,
              [source = item.source, isOwnFile,
               own = QStringList{item.staged, item.marker, item.wav, item.result}](ProgressCounter &) {
                  *isOwnFile = std::any_of(own.begin(), own.end(),
                                           [&](const QString &file) { return IsSameEntry(source, file); });
              });
    if (stalled_)
        return Failed(*stalled_);
    if (*isOwnFile)
        return Failed(FailureReason::IsTemporaryFile);
    return std::nullopt;
}

std::optional<ConversionRun::ItemOutcome> ConversionRun::stageSource(ErrorTrap &trap, const Item &item)
{
    auto stagedAfresh = std::make_shared<bool>(false);
    trap.run(152, [&] {
        offThread(item.tempStalled, [staged = item.staged, stagedAfresh](ProgressCounter &) {
            DeleteFileEntry(staged);
            *stagedAfresh = !PathExists(staged);
        });
    });
    auto copied = std::make_shared<CopyFailure>();
    trap.run(154, [&] {
        // A copy left behind must not take the staged name from a later item's copy.
        auto abandoned = std::make_shared<std::atomic<bool>>(false);
        const bool ended
            = offThread(item.sourceStalled,
                        [source = item.source, staged = item.staged, copied, abandoned](ProgressCounter &progress) {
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
        offThread(item.tempStalled, [file, leftOver](ProgressCounter &) {
            DeleteFileEntry(file);
            if (leftOver->isEmpty() && PathExists(file))
                *leftOver = file;
        });
    };
    trap.run(156, [&] { remove(item.wav); });
    trap.run(158, [&] { remove(item.result); });
    trap.run(160, [&] { remove(item.marker); });
    if (stalled_)
        return Failed(*stalled_);
    if (!*stagedAfresh)
        return Failed(notClearedReason(item.staged));
    if (copied->error)
        return Failed(NotStagedReason(item.source, temp_, *copied));
    if (!leftOver->isEmpty())
        return Failed(notClearedReason(*leftOver));
    return std::nullopt;
}

std::optional<ConversionRun::ItemOutcome> ConversionRun::scanStaged(ErrorTrap &trap, const Item &item,
                                                                    engine::MpegFrameScan &scan)
{
    // The tools would turn anything else into noise or nothing. FFmpeg's probe weighs
    // the whole start of the file; the frame scan counts the audio for the time limit
    // and for the check of the result.
    auto scanned = std::make_shared<engine::MpegFrameScan>();
    trap.run([&] {
        offThread(item.tempStalled,
                  [native = QFile::encodeName(item.staged).toStdString(), scanned](ProgressCounter &) {
                      if (engine::IsMp3(engine::ProbeFormat(native)))
                          *scanned = engine::ScanMpegFrames(native);
                  });
    });
    if (stalled_)
        return Failed(*stalled_);
    if (scanned->frames == 0)
        return Failed(FailureReason::NotMp3);
    scan = *scanned;
    return std::nullopt;
}

std::optional<ConversionRun::ItemOutcome> ConversionRun::runTools(ErrorTrap &trap, const QString &command,
                                                                  const Item &item, double sourceSeconds)
{
    trap.run(162, [&] {
        offThread(item.tempStalled, [staged = item.staged, marker = item.marker](ProgressCounter &) {
            CopyIfPresent(staged, marker, PrivateFileMode);
        });
    });
    if (stalled_)
        return Failed(*stalled_);

    const qint64 limit
        = options_.timeLimitMilliseconds + qint64(sourceSeconds / 60 * options_.timeLimitMillisecondsPerAudioMinute);
    qint32 exitCode = 0;
    bool timedOut = false;
    // The tools hold the TEMP folder's lock as long as they run, even when this program
    // is killed outright: no other run can stage its files under theirs meanwhile.
    trap.run(164, [&] { exitCode = RunAndWait(command, 0, temp_, limit, &timedOut, lock_.handle()); });
    if (timedOut) {
        // As after any item, the staged copy stays.
        for (const QString &file : {item.marker, item.wav, item.result})
            RemoveFile(file);
        return Failed(FailureReason::TookTooLong);
    }
    if (exitCode < 0) {
        trap.run([&] { throw AppError(exitCode - ErrorBase); });
        return ItemOutcome{ItemOutcome::ScriptNotStarted, FailureReason::ToolsNotStarted};
    }
    return std::nullopt;
}

ConversionRun::ItemOutcome ConversionRun::takeResult(ErrorTrap &trap, const Item &item,
                                                     const engine::MpegFrameScan &scan)
{
    // The script has ended: a marker still there means it did not get through.
    bool finished = true;
    trap.run(166, [&] {
        if (PathExists(item.marker)) {
            finished = false;
            RemoveFile(item.marker);
        }
    });
    ItemOutcome outcome = Failed(FailureReason::ToolsFailed);
    if (finished && QFileInfo(item.result).size() > 0)
        outcome = deliver(trap, item.source, item.result, scan.seconds);
    if (outcome.reason == FailureReason::ToolsFailed || outcome.reason == FailureReason::OnlyPart)
        outcome.reason = tempRoomReason(scan).value_or(outcome.reason);
    trap.run(184, [&] { RemoveFile(item.result); });
    return outcome;
}

ConversionRun::ItemOutcome ConversionRun::deliver(ErrorTrap &trap, const QString &source, const QString &result,
                                                  double sourceSeconds)
{
    // A decoder that stopped early (at a change of sample rate, say) leaves a short result.
    const AdtsScan encoded = ScanAdtsFile(result);
    if (encoded.sampleRate <= 0
        || engine::FitOfAacFrames(encoded.samples / engine::AacFrameSamples,
                                  engine::AacFramesIn(sourceSeconds, encoded.sampleRate))
            == engine::AacLengthFit::Short)
        return Failed(FailureReason::OnlyPart);

    QString destination;
    trap.run(170, [&] {
        destination = Destination(source, view_.saveToFolder(), view_.saveBesideOriginal(), view_.outputFolder(),
                                  options_.style);
    });
    if (destination.isEmpty())
        return Failed(FailureReason::NotWritten(QStringLiteral("no save option is selected")));
    if (const std::optional<QString> refused = delivery_.deliver(trap, source, result, destination))
        return Failed(*refused);
    return {ItemOutcome::Converted, {}};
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

bool ConversionRun::offThread(const QString &reasonIfStalled, std::function<void(ProgressCounter &)> work)
{
    if (stalled_)
        return false;
    if (RunOffWindowThread(std::move(work), options_.timeLimitMilliseconds))
        return true;
    stalled_ = reasonIfStalled;
    return false;
}

QString ConversionRun::notClearedReason(const QString &path) const
{
    return FailureReason::TempNotCleared(temp_, GetFileNamePart(path, options_.style), EntryOwnerName(path));
}
