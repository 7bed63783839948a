// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/playlist_mirror.h"

#include "platform/absolute_path.h"
#include "platform/comparable_path.h"
#include "platform/read_only_file.h"
#include "platform/staged_file.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <system_error>

namespace cli {

namespace {

// The file a run over the base takes for `path`, a file the run may not name: the file itself
// (links resolved, as the walk takes each file once), below the base with no hidden folder or
// name on the way, with one of the chosen extensions.
std::optional<std::filesystem::path> FileARunOverTheBaseTakes(const std::filesystem::path &path,
                                                              const PlaylistTargets &targets)
{
    // With no base there is nowhere to place a file that is not among the run's own sources, so
    // only entries found in `targets.results` get rewritten.
    const std::filesystem::path &base = targets.placement.base;
    if (base.empty())
        return std::nullopt;
    std::error_code error;
    // weakly_canonical resolves links in the existing part of each path, so a file reached through
    // a link maps to the same file a walk over the base meets. The base is resolved the same way,
    // so LiesBelow compares like with like. If the first call fails, the base is left unresolved
    // and `error` keeps that failure.
    const std::filesystem::path real = std::filesystem::weakly_canonical(path, error);
    const std::filesystem::path realBase
        = error ? std::filesystem::path() : std::filesystem::weakly_canonical(base, error);
    if (error || !LiesBelow(real, realBase))
        return std::nullopt;
    const std::filesystem::path relative = real.lexically_relative(realBase);
    // Every component below the base is checked: with base /music and the resolved file
    // /music/.cache/a.flac, the relative path .cache/a.flac starts with a dotted part, so nothing
    // is returned.
    for (const std::filesystem::path &part : relative) {
        if (part.native().starts_with('.'))
            return std::nullopt;
    }
    // The file is rebuilt on the base as the placement rules hold it, not on its resolved form, so
    // ResultPath places it the way it places the run's own sources.
    const std::filesystem::path file = base / relative;
    // is_regular_file follows links and reports false for a folder, a missing file, or an error
    // left in `error`.
    if (!HasWantedExtension(file, targets.extensions) || !std::filesystem::is_regular_file(file, error))
        return std::nullopt;
    return file;
}

// The result of the file an entry names, or an empty path when it names no source.
std::filesystem::path ResultFor(const std::filesystem::path &named, const std::filesystem::path &sourceFolder,
                                const PlaylistTargets &targets)
{
    // A relative entry is read against the playlist's own folder, and lexically_normal removes .
    // and .. parts. For example, folder /music/a with entry ../b/x.flac gives /music/b/x.flac, in
    // the lexically normal form the keys are stored in.
    const std::filesystem::path path = (named.is_absolute() ? named : sourceFolder / named).lexically_normal();
    if (const auto found = targets.results.find(path); found != targets.results.end())
        return found->second;
    // When the exact path is not a key, its ComparablePath form is tried as one.
    if (const auto found = targets.results.find(platform::ComparablePath(path, false)); found != targets.results.end())
        return found->second;
    // A file outside this run but below the base gets the result path that a run over the base
    // would give it. It is built from the path alone, with its other fields empty or zero.
    if (const std::optional<std::filesystem::path> file = FileARunOverTheBaseTakes(path, targets))
        return ResultPath({*file, {}, 0}, targets.placement);
    return {};
}

// The entry `line` rewritten to name its result, or nothing when it names no source.
std::optional<std::string> RewrittenEntry(std::string_view line, const std::filesystem::path &sourceFolder,
                                          const std::filesystem::path &destinationFolder,
                                          const PlaylistTargets &targets)
{
    // Empty lines, comments and #EXT lines (which start with '#') and URLs give nothing, so the
    // caller copies them unchanged.
    if (line.empty() || line.starts_with('#') || line.find("://") != std::string_view::npos)
        return std::nullopt;
    // An absolute entry becomes the absolute result, and a relative one becomes the result
    // relative to the copy's folder, so it still resolves from where the copy is written.
    const auto entryFor = [&](const std::filesystem::path &named) -> std::optional<std::string> {
        const std::filesystem::path result = ResultFor(named, sourceFolder, targets);
        if (result.empty())
            return std::nullopt;
        return (named.is_absolute() ? result : result.lexically_relative(destinationFolder)).string();
    };
    if (std::optional<std::string> entry = entryFor(std::filesystem::path(line)))
        return entry;
    // A playlist saved on Windows separates folders with backslashes: its entry keeps them.
    if (line.find('\\') == std::string_view::npos)
        return std::nullopt;
    // For example, Album\01.flac is looked up as Album/01.flac, and the result's slashes are then
    // turned back into backslashes.
    std::string slashed(line);
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    std::optional<std::string> entry = entryFor(std::filesystem::path(slashed));
    if (entry)
        std::replace(entry->begin(), entry->end(), '/', '\\');
    return entry;
}

} // namespace

PlaylistPlan PlanPlaylists(const std::vector<SourceFile> &playlists, const std::vector<PlannedFile> &files,
                           const PlacementRules &rules)
{
    const auto identity
        = [&](const std::filesystem::path &path) { return platform::ComparablePath(path, rules.portableNames); };
    PlaylistPlan plan;
    // Each source, each result and each playlist's own path is keyed by its identity; emplace
    // keeps the first holder when two share one.
    std::map<std::filesystem::path, std::filesystem::path> taken; // identity -> what takes the name
    for (const PlannedFile &file : files) {
        taken.emplace(identity(file.source.path), file.source.path);
        taken.emplace(identity(file.destination), file.source.path);
    }
    for (const SourceFile &playlist : playlists)
        taken.emplace(identity(playlist.path), playlist.path);

    std::map<std::filesystem::path, std::filesystem::path> written; // identity -> its playlist
    for (const SourceFile &playlist : playlists) {
        // Under its own file name, the playlist is placed where a result of a source in its folder
        // would go.
        const std::filesystem::path destination = PlacedPath(playlist, playlist.path.filename(), rules);
        const std::filesystem::path key = identity(destination);
        // Because the playlist's own path is in `taken`, a playlist placed onto that same path is
        // reported as clashing with itself.
        if (const auto other = taken.find(key); other != taken.end())
            plan.clashes.push_back({playlist.path, other->second, destination});
        else if (const auto [earlier, added] = written.emplace(key, playlist.path); !added)
            plan.clashes.push_back({earlier->second, playlist.path, destination});
        // Every playlist is listed, whether or not it clashed.
        plan.playlists.push_back({playlist.path, destination});
    }
    return plan;
}

std::string RewritePlaylist(const std::string &bytes, const std::filesystem::path &sourceFolder,
                            const std::filesystem::path &destinationFolder, const PlaylistTargets &targets)
{
    // A UTF-8 byte order mark is copied as it is and skipped, so the first entry is matched
    // without it.
    static constexpr std::string_view Bom = "\xEF\xBB\xBF";
    std::string rewritten;
    rewritten.reserve(bytes.size());
    std::size_t start = 0;
    if (std::string_view(bytes).starts_with(Bom)) {
        rewritten += Bom;
        start = Bom.size();
    }
    // Lines end in LF, CR LF or, in old Mac playlists, CR alone.
    while (start < bytes.size()) {
        // textEnd is the first CR or LF, or the end of the bytes. next skips one terminator, or
        // two for CR LF: in "a.flac\r\nb.flac" from 0, textEnd is 6 and next is 8. LF followed by
        // CR counts as two line ends.
        const std::size_t textEnd = std::min(bytes.find_first_of("\r\n", start), bytes.size());
        std::size_t next = textEnd;
        if (next < bytes.size())
            next += bytes.compare(next, 2, "\r\n") == 0 ? 2 : 1;
        const std::string_view line(bytes.data() + start, textEnd - start);
        const std::optional<std::string> entry = RewrittenEntry(line, sourceFolder, destinationFolder, targets);
        if (entry)
            rewritten += *entry;
        else
            rewritten.append(line);
        // The original terminator bytes are copied. A last line with no terminator adds nothing
        // here, since next equals textEnd.
        rewritten.append(bytes, textEnd, next - textEnd);
        start = next;
    }
    return rewritten;
}

std::vector<std::string> WritePlaylists(const std::vector<PlannedPlaylist> &playlists, const PlaylistTargets &targets,
                                        const platform::HeldFolder *output)
{
    // One message per playlist that failed; a failure does not stop the playlists after it.
    std::vector<std::string> failures;
    for (const PlannedPlaylist &playlist : playlists) {
        try {
            // lexically_relative works on spelling alone, so the destination's folder is made
            // absolute and normal before entries are made relative to it.
            const std::string bytes = RewritePlaylist(
                platform::ReadWholeFile(platform::ReadOnlyFile(playlist.source)), playlist.source.parent_path(),
                platform::AbsoluteNormalPath(playlist.destination).parent_path(), targets);
            const std::filesystem::path destination
                = output ? output->reach(playlist.destination) : playlist.destination;
            // create_directories makes any missing parent folders and throws on failure, which the
            // catch below reports.
            std::filesystem::create_directories(destination.parent_path());
            platform::StagedFile file(destination);
            // A non-zero error number from the write is thrown as a system_error, so it is
            // reported like every other failure.
            if (const int error = file.write(bytes.data(), bytes.size()); error != 0)
                throw std::system_error(error, std::generic_category());
            file.commit();
        } catch (const std::exception &error) {
            failures.push_back("the playlist '" + playlist.destination.string() + "' (from '" + playlist.source.string()
                               + "'): " + (output ? output->describe(error.what()) : error.what()));
        }
    }
    return failures;
}

} // namespace cli
