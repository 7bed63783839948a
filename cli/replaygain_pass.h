// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/file_report.h"
#include "engine/conversion.h"
#include "platform/held_folder.h"

#include <string>
#include <vector>

namespace cli {

/**
 * Tags the run's converted results with the ReplayGain values of the loudness measured while they
 * were encoded: track values for each, and album values over the files of one source folder when
 * every file of that folder in the run was converted (a skipped or failed one would leave the
 * album's figure wrong, so the album values are left out there). A result that cannot be tagged
 * becomes a failure of its report. Results below the held `output` folder are reached through it. Returns a note for
 * each folder left without album values.
 */
std::vector<std::string> WriteReplayGain(std::vector<FileReport> &reports, engine::OutputFormat format,
                                         const platform::HeldFolder *output = nullptr);

} // namespace cli
