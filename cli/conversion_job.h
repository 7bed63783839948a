#pragma once

#include "cli/destination_plan.h"
#include "cli/file_report.h"

#include <atomic>
#include <chrono>

namespace cli {

/** The reason given for a job stopped by its time limit. */
inline constexpr char TookTooLongReason[] = "took too long";

/**
 * Converts one planned file in process: skipped when its result exists (unless `overwrite`),
 * its folder made when missing, then the engine's conversion, stopped (leaving no file) when
 * `stop` is raised or `timeLimit` passes.
 */
FileReport RunConversionJob(const PlannedFile &file, long bitRate, bool overwrite, const std::atomic<bool> &stop,
                            std::chrono::milliseconds timeLimit);

} // namespace cli
