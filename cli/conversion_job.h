// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/destination_plan.h"
#include "cli/file_report.h"
#include "cli/full_file_systems.h"
#include "cli/job_deadline.h"
#include "engine/conversion.h"
#include "engine/audio/processor_share.h"
#include "platform/held_folder.h"

#include <atomic>
#include <functional>

namespace cli {

/** The reason given for a job stopped by its time limit. */
inline constexpr char TookTooLongReason[] = "took too long";
/** The reason of a file the run's stop ended, or kept from starting. */
inline constexpr char InterruptedReason[] = "interrupted";
/** The reason of a file not started because its output's file system was found full. */
inline constexpr char OutputFullReason[] = "not started: the output's file system is full";
/** The reason of a file whose output folder vanished (its mount gone) or stopped answering. */
inline constexpr char OutputUnreachableReason[] = "the output folder is no longer reachable";

/** What every conversion of a run shares. */
struct JobSettings
{
    long bitRate = 0;
    engine::OutputFormat format = engine::OutputFormat::Adts;
    bool tags = false; // carry the source's tags over
    bool overwrite = false;
    bool update = false; // convert again a whole result whose source or folder art was modified after it
    TimeLimit timeLimit;
    engine::PublishedResults *published = nullptr; // the run's results, which no other result replaces
    // When the run began (ns since the epoch; 0: not known). A file named under a result's name after
    // it is another run's or program's, which only --overwrite replaces.
    std::int64_t startedNs = 0;
    bool measureLoudness = false; // keep each result's loudness in its report
    // The output folder, held for the run: every result below it is made through it. Null when
    // results go beside their sources.
    const platform::HeldFolder *output = nullptr;
    // Raised by a job that found the output folder unreachable: the run starts no more files.
    std::atomic<bool> *outputLost = nullptr;
    // The file systems a job found full: no file meant for one of them is started.
    FullFileSystems *fullFileSystems = nullptr;
    // The run's processors: a job holds one while it converts, and a long file's segments borrow the idle ones.
    std::shared_ptr<engine::ProcessorShare> processors;
};

/**
 * Converts one planned file in process: failed at once when the output folder is no longer
 * reachable (and settings.outputLost raised, as when a conversion fails with it gone), not started
 * when its output's file system was found full (and noted so when it fails for that); skipped when a whole result
 * exists (unless settings.overwrite, or settings.update and the source or folder art is newer; a file under the
 * result's name that is no whole result is converted again), its folder made when missing, then the engine's
 * conversion, stopped (leaving no file) when `stop` is raised or the time limit passes. A job that does not end after
 * that calls `givenUp` from another thread, with the reason to give: what did not answer, the output folder or the
 * source. Never throws: every failure is the report's reason.
 */
FileReport RunConversionJob(const PlannedFile &file, const JobSettings &settings, const std::atomic<bool> &stop,
                            const std::function<void(const std::string &reason)> &givenUp = {});

} // namespace cli
