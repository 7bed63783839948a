#pragma once

#include "cli/destination_plan.h"
#include "cli/file_report.h"

#include <atomic>

namespace cli {

/**
 * Converts one planned file in process: skipped when its result exists (unless `overwrite`),
 * its folder made when missing, then the engine's conversion.
 */
FileReport RunConversionJob(const PlannedFile &file, long bitRate, bool overwrite, const std::atomic<bool> &stop);

} // namespace cli
