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
 * Where each result goes: the source's name with ".aac" in place of its extension, beside the
 * source, or in `outputFolder` when one is given; with `keepTree`, below it at the path the
 * source had below the folder it was found under. Results that would clash are listed, so that
 * nothing is converted while one exists.
 */
DestinationPlan PlanDestinations(const std::vector<SourceFile> &sources, const std::filesystem::path &outputFolder,
                                 bool keepTree);

} // namespace cli
