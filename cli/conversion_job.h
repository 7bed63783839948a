// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/destination_plan.h"
#include "cli/file_report.h"
#include "engine/conversion.h"

#include <atomic>
#include <chrono>

namespace cli {

/** The reason given for a job stopped by its time limit. */
inline constexpr char TookTooLongReason[] = "took too long";

/** What every conversion of a run shares. */
struct JobSettings
{
    long bitRate = 0;
    engine::OutputFormat format = engine::OutputFormat::Adts;
    bool tags = false; // carry the source's tags over
    bool overwrite = false;
};

/**
 * Converts one planned file in process: skipped when its result exists (unless settings.overwrite),
 * its folder made when missing, then the engine's conversion, stopped (leaving no file) when
 * `stop` is raised or `timeLimit` passes.
 */
FileReport RunConversionJob(const PlannedFile &file, const JobSettings &settings, const std::atomic<bool> &stop,
                            std::chrono::milliseconds timeLimit);

} // namespace cli
