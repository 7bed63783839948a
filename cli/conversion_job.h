#pragma once

#include "cli/destination_plan.h"
#include "cli/file_report.h"
#include "engine/conversion.h"

#include <atomic>

namespace cli {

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
 * its folder made when missing, then the engine's conversion.
 */
FileReport RunConversionJob(const PlannedFile &file, const JobSettings &settings, const std::atomic<bool> &stop);

} // namespace cli
