// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/input_collection.h"

#include <filesystem>
#include <string>
#include <vector>

namespace cli {

/** One source and where its result goes. */
struct PlannedFile
{
    SourceFile source;
    std::filesystem::path destination;
};

/** Two sources that would be written to the same result, or a result that would replace a source. */
struct Clash
{
    std::filesystem::path first;
    std::filesystem::path second;
    std::filesystem::path destination;
};

struct DestinationPlan
{
    std::vector<PlannedFile> files;
    std::vector<Clash> clashes;
};

/**
 * Where each result goes: the source's name with `extension` (".aac", ".m4a") in place of its own, beside the
 * source, or in `outputFolder` when one is given; with `keepTree`, below it at the path the
 * source had below the folder it was found under. Results that would clash are listed, so that
 * nothing is converted while one exists.
 */
DestinationPlan PlanDestinations(const std::vector<SourceFile> &sources, const std::filesystem::path &outputFolder,
                                 bool keepTree, const std::string &extension);

/**
 * Part `index` (from 1) of `count` of the planned files, in their given order. The parts share
 * the source bytes as evenly as a longest-first greedy split does: runs with every index from 1
 * to `count`, given the same files in the same order with the same sizes, take each file exactly
 * once without knowing of each other.
 */
std::vector<PlannedFile> ShardOf(std::vector<PlannedFile> files, int index, int count);

} // namespace cli
