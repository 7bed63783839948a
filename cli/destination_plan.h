// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/input_collection.h"
#include "cli/portable_name.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cli {

/** One source and where its result goes. */
struct PlannedFile
{
    SourceFile source;
    std::filesystem::path destination;
    // An entry that already answers to the destination under another spelling, on a file system
    // that ignores case: most likely another source's result, never to be replaced.
    std::filesystem::path otherSpelling = {};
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

/** How results are placed and named. */
struct PlacementRules
{
    std::filesystem::path outputFolder; // empty: beside each source
    bool keepTree = false; // below outputFolder, at the path the source had below the folder it was found under
    std::filesystem::path base; // with keepTree: at the path the source has below this folder instead
    std::string extension = ".aac"; // ".aac" or ".m4a"
    bool portableNames = false; // names valid on FAT, exFAT and NTFS, compared without regard to case
    bool renameClashes = false; // a result whose name is taken gets a numbered one instead of clashing
    // The most bytes one name may take: where the output's file system counts 255 UTF-16 units
    // (FAT, exFAT, NTFS), up to three times Linux's usual 255.
    std::size_t nameBytes = NameMaxBytes;
};

/**
 * Where each result goes: the source's name with the rules' extension in place of its own, beside
 * the source, or in the output folder, below it as the rules say. With portable names, the file
 * name and each folder made below the output folder are made portable (PortableName), and two
 * results clash when their names differ only in case. Results that would clash are listed, so
 * that nothing is converted while one exists; with renameClashes they are numbered instead
 * (NumberedName): of the sources whose results meet under one name, the one first in byte order
 * of its absolute path keeps the name and the others take, in that order, the lowest numbers whose
 * names no source and no other result holds; a result whose name is a source's is numbered too.
 * The names thus depend on the set of sources, not on their order. Each result that an existing
 * entry spelled otherwise answers to (a file system that ignores case) notes it as otherSpelling.
 */
DestinationPlan PlanDestinations(std::vector<SourceFile> sources, const PlacementRules &rules);

/**
 * Where a file named `name` that goes with `source` is placed under `rules`: in the folder its
 * result goes to, its name made portable when the rules ask.
 */
std::filesystem::path PlacedPath(const SourceFile &source, const std::filesystem::path &name,
                                 const PlacementRules &rules);

/** Where the result of `source` goes under `rules`: PlacedPath with its name and the rules' extension. */
std::filesystem::path ResultPath(const SourceFile &source, const PlacementRules &rules);

/**
 * `destination` with " (N)" before its extension ("Song (2).aac"), its base name cut on a
 * character boundary where the whole name would pass `nameBytes` bytes or 255 UTF-16 units, so
 * that the number stays.
 */
std::filesystem::path NumberedName(const std::filesystem::path &destination, int number,
                                   std::size_t nameBytes = NameMaxBytes);

/** Whether `path` lies below `folder`, both compared as absolute, normalized paths (links not resolved). */
bool LiesBelow(const std::filesystem::path &path, const std::filesystem::path &folder);

/** The first source not below `base` (both compared as absolute, normalized paths); nothing when all are. */
std::optional<std::filesystem::path> FirstSourceOutside(const std::vector<SourceFile> &sources,
                                                        const std::filesystem::path &base);

/**
 * Part `index` (from 1) of `count` of the planned files, in their given order. The parts share
 * the source bytes as evenly as a longest-first greedy split does: runs with every index from 1
 * to `count`, given the same files in the same order with the same sizes, take each file exactly
 * once without knowing of each other.
 */
std::vector<PlannedFile> ShardOf(std::vector<PlannedFile> files, int index, int count);

} // namespace cli
