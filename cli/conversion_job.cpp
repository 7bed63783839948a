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
    JobDeadline deadline(stop, settings.timeLimit, [&settings, &givenUp] {
        if (!givenUp)
            return;
        if (settings.output && !settings.output->answersWithin(AnswerWait)) {
            MarkOutputLost(settings);
            givenUp(std::string(TookTooLongReason) + " (the output folder's file system did not answer)");
        } else {
            givenUp(std::string(TookTooLongReason) + " (a read of the source did not return)");
        }
    });
    if (OutputLost(settings)) {
        report.kind = engine::FailureKind::OutputUnreachable;
        report.reason = OutputUnreachableReason;
        return;
    }
    // Every call below names the result through the held output folder; the report keeps its own name.
    PlannedFile file = planned;
    if (settings.output)
        file.destination = settings.output->reach(planned.destination);
    const auto describe
        = [&settings](std::string text) { return settings.output ? settings.output->describe(std::move(text)) : text; };
    engine::PublishRules publishing{settings.overwrite, std::nullopt, settings.published};
    // A result of this run under the name (another spelling of it, on a case-insensitive file system),
    // or a file another run or program named there while this one went on, whole or not.
    const std::optional<platform::FileSnapshot> entry = platform::EntrySnapshotOf(file.destination);
    const bool ours = entry && settings.published && settings.published->contains(file.destination, *entry);
    const bool named = entry && !settings.overwrite && settings.startedNs != 0
        && std::max(entry->modifiedNs, entry->changedNs) >= settings.startedNs;
    if (ours || named) {
        report.status = FileReport::Status::Skipped;
        report.kind = engine::FailureKind::NameTaken;
        report.reason = engine::NameTakenReason;
        return;
    }
    const ActionChoice choice
        = ChooseAction(file,
                       {settings.overwrite, settings.update,
                        settings.tags && settings.format == engine::OutputFormat::Mp4, settings.measureLoudness},
                       &deadline.stop());
    switch (choice.action) {
    case PlannedAction::Blocked:
        report.kind = engine::FailureKind::NameTaken;
        report.reason = describe(choice.existing.reason);
        return;
    case PlannedAction::Skip: report.status = FileReport::Status::Skipped; return;
    case PlannedAction::Update:
        // The older result gives way to the new one, as a result that is not whole does.
        publishing.replaceable = choice.existing.entry;
        break;
    case PlannedAction::Redo:
        publishing.replaceable = choice.existing.entry;
        report.warning
            = "the file under its result's name was no whole result (" + describe(choice.existing.reason) + ")";
        break;
    case PlannedAction::Convert:
    case PlannedAction::Overwrite: break;
    }
    // After the choice: a whole result is skipped whatever room is left.
    if (settings.fullFileSystems && settings.fullFileSystems->holds(file.destination)) {
        report.status = FileReport::Status::NotStarted;
        report.kind = engine::FailureKind::OutputFull;
        report.reason = OutputFullReason;
        return;
    }
    std::error_code error;
    std::filesystem::create_directories(file.destination.parent_path(), error);
    if (error) {
        if (OutputLost(settings)) {
            report.kind = engine::FailureKind::OutputUnreachable;
            report.reason = OutputUnreachableReason;
            return;
        }
        report.kind = engine::OutputFailureKind(error);
        report.reason
            = "cannot make the folder '" + planned.destination.parent_path().string() + "': " + error.message();
        if (report.kind == engine::FailureKind::OutputFull && settings.fullFileSystems)
            settings.fullFileSystems->add(file.destination);
        return;
    }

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
    const engine::ConversionResult result = engine::Convert(request);
    switch (result.status) {
    case engine::ConversionResult::Status::Converted: report.status = FileReport::Status::Converted; break;
    case engine::ConversionResult::Status::NameTaken: report.status = FileReport::Status::Skipped; break;
    case engine::ConversionResult::Status::Failed: report.status = FileReport::Status::Failed; break;
    case engine::ConversionResult::Status::Stopped: report.status = FileReport::Status::Stopped; break;
    }
    report.kind = result.kind;
    report.reason = describe(result.reason);
    if (report.status == FileReport::Status::Failed && OutputLost(settings)) {
        report.kind = engine::FailureKind::OutputUnreachable;
        report.reason = std::string(OutputUnreachableReason) + " (" + report.reason + ")";
    }
    if (report.kind == engine::FailureKind::OutputFull && settings.fullFileSystems)
        settings.fullFileSystems->add(file.destination);
    if (!result.warning.empty())
        report.warning += (report.warning.empty() ? "" : "; ") + describe(result.warning);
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
