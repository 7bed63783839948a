// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/audio/loudness_meter.h"
#include "engine/conversion_failure.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace cli {

/** How one file of a run ended. */
struct FileReport
{
    enum class Status {
        Converted,
        Skipped, // its result existed already
        Failed,
        Stopped, // interrupted, or not started because of the interrupt
        NotStarted, // not started: its output's file system was found full
    };
    std::filesystem::path source;
    std::filesystem::path destination;
    Status status = Status::Failed;
    engine::FailureKind kind = engine::FailureKind::None; // what a failed, stopped or not started file met
    std::string reason;
    std::string warning; // what a converted file lacks, e.g. a tag that could not be read
    double audioSeconds = 0;
    double wallSeconds = 0;
    std::uintmax_t sourceBytes = 0;
    std::shared_ptr<const engine::LoudnessMeter> loudness; // a converted file's, when measured
};

} // namespace cli
