// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/destination_plan.h"
#include "cli/input_collection.h"
#include "platform/held_folder.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace cli {

/** A playlist of the walked folders and where its copy in the output folder goes. */
struct PlannedPlaylist
{
    std::filesystem::path source;
    std::filesystem::path destination;
};

struct PlaylistPlan
{
    std::vector<PlannedPlaylist> playlists;
    std::vector<Clash> clashes; // two playlists onto one name, or onto a source or a result
};

/**
 * Where each playlist goes: where a result of a source in its folder goes under `rules` (the
 * output folder, the tree below it, the base, portable names), under its own name. Clashes with
 * each other, with the sources and with the results of `files` are listed, compared as the rules
 * compare results.
 */
PlaylistPlan PlanPlaylists(const std::vector<SourceFile> &playlists, const std::vector<PlannedFile> &files,
                           const PlacementRules &rules);

/** Each source's result by the source's path (lexically normal, absolute). */
using ResultsBySource = std::map<std::filesystem::path, std::filesystem::path>;

/** What the entries of playlists are rewritten to. */
struct PlaylistTargets
{
    ResultsBySource results; // the sources of the run, every shard's
    // With a base, an existing file below it with one of `extensions` that the run does not take
    // (an album not named this time) is named where a run over the base puts its result.
    PlacementRules placement;
    std::vector<std::string> extensions;
};

/**
 * The playlist `bytes` (found in `sourceFolder`) as it reads from `destinationFolder`: each entry
 * that names a source of `targets` names that result instead, relative when the entry was
 * relative (to `destinationFolder`), absolute when it was absolute. An entry that names one only
 * with its backslashes read as slashes (a playlist saved on Windows) keeps backslashes. Comment
 * and #EXT lines, URLs, entries naming other files, line endings and every other byte stay as
 * they were.
 */
std::string RewritePlaylist(const std::string &bytes, const std::filesystem::path &sourceFolder,
                            const std::filesystem::path &destinationFolder, const PlaylistTargets &targets);

/**
 * Writes every planned playlist, rewritten for `targets`, each appearing whole under its name
 * (replacing an earlier copy), through the held `output` folder when there is one. Returns what
 * could not be read or written.
 */
std::vector<std::string> WritePlaylists(const std::vector<PlannedPlaylist> &playlists, const PlaylistTargets &targets,
                                        const platform::HeldFolder *output = nullptr);

} // namespace cli
