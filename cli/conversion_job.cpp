// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/conversion_job.h"

#include "cli/job_deadline.h"

#include "engine/conversion.h"

#include <chrono>

namespace cli {

FileReport RunConversionJob(const PlannedFile &file, const JobSettings &settings, const std::atomic<bool> &stop,
                            std::chrono::milliseconds timeLimit)
{
    const auto start = std::chrono::steady_clock::now();
    FileReport report;
    report.source = file.source.path;
    report.destination = file.destination;
    report.sourceBytes = file.source.size;

    std::error_code error;
    if (!settings.overwrite && std::filesystem::exists(std::filesystem::symlink_status(file.destination, error))) {
        report.status = FileReport::Status::Skipped;
        return report;
    }
    std::filesystem::create_directories(file.destination.parent_path(), error);
    if (error) {
        report.reason = "cannot make the folder '" + file.destination.parent_path().string() + "': " + error.message();
        return report;
    }

    engine::ConversionRequest request;
    request.source = file.source.path;
    request.destination = file.destination;
    request.bitRate = settings.bitRate;
    request.format = settings.format;
    request.tags = settings.tags;
    const JobDeadline deadline(stop, timeLimit);
    request.stop = &deadline.stop();
    const engine::ConversionResult result = engine::Convert(request);
    switch (result.status) {
    case engine::ConversionResult::Status::Converted: report.status = FileReport::Status::Converted; break;
    case engine::ConversionResult::Status::Failed: report.status = FileReport::Status::Failed; break;
    case engine::ConversionResult::Status::Stopped: report.status = FileReport::Status::Stopped; break;
    }
    report.reason = result.reason;
    report.warning = result.warning;
    if (report.status == FileReport::Status::Stopped && deadline.expired()) {
        report.status = FileReport::Status::Failed;
        report.reason = TookTooLongReason;
    }
    report.audioSeconds = result.audioSeconds;
    report.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return report;
}

} // namespace cli
