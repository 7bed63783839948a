// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/conversion_job.h"

#include "cli/planned_action.h"

#include "engine/conversion.h"
#include "platform/read_only_file.h"

#include <algorithm>
#include <chrono>
#include <exception>

namespace cli {

namespace {

using namespace std::chrono_literals;

// How long the output folder's file system may take to answer before a stuck job is blamed on it.
constexpr auto AnswerWait = 2s;

// Raises the run's flag: the output folder is gone or does not answer, so no file started now could be written.
void MarkOutputLost(const JobSettings &settings)
{
    if (settings.outputLost)
        *settings.outputLost = true;
}

// Whether the output folder is gone; marks it lost when it is.
bool OutputLost(const JobSettings &settings)
{
    if (!settings.output || settings.output->reachable())
        return false;
    MarkOutputLost(settings);
    return true;
}

void ReportOutputUnreachable(FileReport &report)
{
    report.kind = engine::FailureKind::OutputUnreachable;
    report.reason = OutputUnreachableReason;
}

// A text that names the result, said of the result's own name where results go through the held output folder.
std::string Described(const JobSettings &settings, std::string text)
{
    return settings.output ? settings.output->describe(std::move(text)) : text;
}

// Tells `givenUp` why a job that did not end after its deadline is given up: what did not answer.
void GiveUp(const JobSettings &settings, const std::function<void(const std::string &)> &givenUp)
{
    if (!givenUp)
        return;
    if (settings.output && !settings.output->answersWithin(AnswerWait)) {
        MarkOutputLost(settings);
        givenUp(std::string(TookTooLongReason) + " (the output folder's file system did not answer)");
    } else {
        givenUp(std::string(TookTooLongReason) + " (a read of the source did not return)");
    }
}

// Whether the result's name holds a result of this run (another spelling of it, on a case-insensitive
// file system), or a file another run or program named there while this one went on, whole or not.
bool NameTakenDuringRun(const PlannedFile &file, const JobSettings &settings)
{
    const std::optional<platform::FileSnapshot> entry = platform::EntrySnapshotOf(file.destination);
    const bool ours = entry && settings.published && settings.published->contains(file.destination, *entry);
    const bool named = entry && !settings.overwrite && settings.startedNs != 0
        && std::max(entry->modifiedNs, entry->changedNs) >= settings.startedNs;
    return ours || named;
}

// Chooses what becomes of a file already under the result's name, and what the result may replace;
// false, with the report saying why, when the source is not to be converted.
bool ChooseConversion(const PlannedFile &file, const JobSettings &settings, const std::atomic<bool> &stop,
                      engine::PublishRules &publishing, FileReport &report)
{
    const ActionChoice choice
        = ChooseAction(file,
                       {settings.overwrite, settings.update,
                        settings.tags && settings.format == engine::OutputFormat::Mp4, settings.measureLoudness},
                       &stop);
    switch (choice.action) {
    case PlannedAction::Blocked:
        report.kind = engine::FailureKind::NameTaken;
        report.reason = Described(settings, choice.existing.reason);
        return false;
    case PlannedAction::Skip: report.status = FileReport::Status::Skipped; return false;
    case PlannedAction::Update:
        // The older result gives way to the new one, as a result that is not whole does.
        publishing.replaceable = choice.existing.entry;
        break;
    case PlannedAction::Redo:
        publishing.replaceable = choice.existing.entry;
        report.warning = "the file under its result's name was no whole result ("
            + Described(settings, choice.existing.reason) + ")";
        break;
    case PlannedAction::Convert:
    case PlannedAction::Overwrite: break;
    }
    return true;
}

// Makes the result's folder when it is missing; false, with the report saying why, when the output's
// file system was found full or the folder cannot be made. `shownDestination` is the report's name
// for the result, `destination` the one reached through the held output folder.
bool PrepareOutputFolder(const std::filesystem::path &destination, const std::filesystem::path &shownDestination,
                         const JobSettings &settings, FileReport &report)
{
    if (settings.fullFileSystems && settings.fullFileSystems->holds(destination)) {
        report.status = FileReport::Status::NotStarted;
        report.kind = engine::FailureKind::OutputFull;
        report.reason = OutputFullReason;
        return false;
    }
    std::error_code error;
    std::filesystem::create_directories(destination.parent_path(), error);
    if (!error)
        return true;
    if (OutputLost(settings)) {
        ReportOutputUnreachable(report);
        return false;
    }
    report.kind = engine::OutputFailureKind(error);
    report.reason = "cannot make the folder '" + shownDestination.parent_path().string() + "': " + error.message();
    if (report.kind == engine::FailureKind::OutputFull && settings.fullFileSystems)
        settings.fullFileSystems->add(destination);
    return false;
}

engine::ConversionRequest RequestFor(const PlannedFile &file, const JobSettings &settings,
                                     const engine::PublishRules &publishing, JobDeadline &deadline)
{
    engine::ConversionRequest request;
    request.source = file.source.path;
    request.destination = file.destination;
    request.bitRate = settings.bitRate;
    request.format = settings.format;
    request.tags = settings.tags;
    request.measureLoudness = settings.measureLoudness;
    request.stop = &deadline.stop();
    request.sourceMeasured = [&deadline](double seconds) { deadline.setAudioSeconds(seconds); };
    request.publishing = publishing;
    request.processors = settings.processors;
    request.helperProcessorNs = &deadline.helperProcessorNs();
    return request;
}

FileReport::Status StatusOf(engine::ConversionResult::Status status)
{
    switch (status) {
    case engine::ConversionResult::Status::Converted: return FileReport::Status::Converted;
    case engine::ConversionResult::Status::NameTaken: return FileReport::Status::Skipped;
    case engine::ConversionResult::Status::Failed: return FileReport::Status::Failed;
    case engine::ConversionResult::Status::Stopped: return FileReport::Status::Stopped;
    }
    return FileReport::Status::Failed;
}

// Reports the engine's conversion: a failure with the output folder gone as its loss, a stop by the
// deadline as a failure, and a full file system noted so that no later file for it is started.
void ReportResult(const engine::ConversionResult &result, const std::filesystem::path &destination,
                  const JobSettings &settings, const JobDeadline &deadline, FileReport &report)
{
    report.status = StatusOf(result.status);
    report.kind = result.kind;
    report.reason = Described(settings, result.reason);
    if (report.status == FileReport::Status::Failed && OutputLost(settings)) {
        report.kind = engine::FailureKind::OutputUnreachable;
        report.reason = std::string(OutputUnreachableReason) + " (" + report.reason + ")";
    }
    if (report.kind == engine::FailureKind::OutputFull && settings.fullFileSystems)
        settings.fullFileSystems->add(destination);
    if (!result.warning.empty())
        report.warning += (report.warning.empty() ? "" : "; ") + Described(settings, result.warning);
    if (report.status == FileReport::Status::Stopped && deadline.expired()) {
        report.status = FileReport::Status::Failed;
        report.kind = engine::FailureKind::TimeLimit;
        report.reason = TookTooLongReason;
    } else if (report.status == FileReport::Status::Stopped) {
        report.reason = InterruptedReason; // as for the files the stopped run never started
    }
    report.audioSeconds = result.audioSeconds;
    report.loudness = result.loudness;
}

void Convert(const PlannedFile &planned, const JobSettings &settings, const std::atomic<bool> &stop,
             const std::function<void(const std::string &)> &givenUp, FileReport &report)
{
    // Held to the end: helpers of another file's segments may have it meanwhile, for a segment at most.
    const engine::HeldProcessor processor(settings.processors, stop);
    if (settings.processors && !processor.held()) {
        report.status = FileReport::Status::Stopped;
        report.kind = engine::FailureKind::Stopped;
        report.reason = InterruptedReason;
        return;
    }
    JobDeadline deadline(stop, settings.timeLimit, [&settings, &givenUp] { GiveUp(settings, givenUp); });
    if (OutputLost(settings))
        return ReportOutputUnreachable(report);
    // Every call below names the result through the held output folder; the report keeps its own name.
    PlannedFile file = planned;
    if (settings.output)
        file.destination = settings.output->reach(planned.destination);
    if (NameTakenDuringRun(file, settings)) {
        report.status = FileReport::Status::Skipped;
        report.kind = engine::FailureKind::NameTaken;
        report.reason = engine::NameTakenReason;
        return;
    }
    engine::PublishRules publishing{settings.overwrite, std::nullopt, settings.published};
    if (!ChooseConversion(file, settings, deadline.stop(), publishing, report))
        return;
    // After the choice: a whole result is skipped whatever room is left.
    if (!PrepareOutputFolder(file.destination, planned.destination, settings, report))
        return;
    const engine::ConversionResult result = engine::Convert(RequestFor(file, settings, publishing, deadline));
    ReportResult(result, file.destination, settings, deadline, report);
}

} // namespace

FileReport RunConversionJob(const PlannedFile &file, const JobSettings &settings, const std::atomic<bool> &stop,
                            const std::function<void(const std::string &)> &givenUp)
{
    const auto start = std::chrono::steady_clock::now();
    FileReport report;
    report.source = file.source.path;
    report.destination = file.destination;
    report.sourceBytes = file.source.size;
    try {
        Convert(file, settings, stop, givenUp, report);
    } catch (const std::bad_alloc &) {
        report.status = FileReport::Status::Failed;
        report.kind = engine::FailureKind::OutOfMemory;
        report.reason = "out of memory";
    } catch (const std::exception &error) {
        report.status = FileReport::Status::Failed;
        report.kind = engine::FailureKind::Other;
        report.reason = error.what();
    } catch (...) {
        report.status = FileReport::Status::Failed;
        report.kind = engine::FailureKind::Other;
        report.reason = "an unexpected failure";
    }
    report.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return report;
}

} // namespace cli
