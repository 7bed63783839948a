// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/playlist_mirror.h"

#include "platform/staged_file.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace cli {

namespace {

// A path to compare by: folders resolved through their links, so two spellings of one file meet.
// The result an entry names, or an empty path when it names no converted source.
std::filesystem::path ResultFor(std::string_view entry, const std::filesystem::path &sourceFolder,
                                const ResultsBySource &results)
{
    if (entry.empty() || entry.find("://") != std::string_view::npos)
        return {};
    const std::filesystem::path named(entry);
    const std::filesystem::path path = (named.is_absolute() ? named : sourceFolder / named).lexically_normal();
    if (const auto found = results.find(path); found != results.end())
        return found->second;
    if (const auto found = results.find(ComparablePath(path, false)); found != results.end())
        return found->second;
    return {};
}

std::string ReadAll(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof())
        throw std::runtime_error("cannot read it");
    return bytes;
}

} // namespace

PlaylistPlan PlanPlaylists(const std::vector<SourceFile> &playlists, const std::vector<PlannedFile> &files,
                           const PlacementRules &rules)
{
    const auto identity = [&](const std::filesystem::path &path) { return ComparablePath(path, rules.portableNames); };
    PlaylistPlan plan;
    std::map<std::filesystem::path, std::filesystem::path> taken; // identity -> what takes the name
    for (const PlannedFile &file : files) {
        taken.emplace(identity(file.source.path), file.source.path);
        taken.emplace(identity(file.destination), file.source.path);
    }
    for (const SourceFile &playlist : playlists)
        taken.emplace(identity(playlist.path), playlist.path);

    std::map<std::filesystem::path, std::filesystem::path> written; // identity -> its playlist
    for (const SourceFile &playlist : playlists) {
        const std::filesystem::path destination = PlacedPath(playlist, playlist.path.filename(), rules);
        const std::filesystem::path key = identity(destination);
        if (const auto other = taken.find(key); other != taken.end())
            plan.clashes.push_back({playlist.path, other->second, destination});
        else if (const auto [earlier, added] = written.emplace(key, playlist.path); !added)
            plan.clashes.push_back({earlier->second, playlist.path, destination});
        plan.playlists.push_back({playlist.path, destination});
    }
    return plan;
}

std::string RewritePlaylist(const std::string &bytes, const std::filesystem::path &sourceFolder,
                            const std::filesystem::path &destinationFolder, const ResultsBySource &results)
{
    static constexpr std::string_view Bom = "\xEF\xBB\xBF";
    std::string rewritten;
    rewritten.reserve(bytes.size());
    std::size_t start = 0;
    if (std::string_view(bytes).starts_with(Bom)) {
        rewritten += Bom;
        start = Bom.size();
    }
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::size_t textEnd = end;
        if (textEnd > start && bytes[textEnd - 1] == '\r')
            --textEnd;
        const std::string_view line(bytes.data() + start, textEnd - start);
        std::filesystem::path result;
        if (!line.starts_with('#'))
            result = ResultFor(line, sourceFolder, results);
        if (result.empty()) {
            rewritten.append(line);
        } else {
            const bool absolute = std::filesystem::path(line).is_absolute();
            rewritten += (absolute ? result : result.lexically_relative(destinationFolder)).string();
        }
        rewritten.append(bytes, textEnd, end - textEnd + (end < bytes.size() ? 1 : 0));
        start = end + 1;
    }
    return rewritten;
}

std::vector<std::string> WritePlaylists(const std::vector<PlannedPlaylist> &playlists, const ResultsBySource &results)
{
    std::vector<std::string> failures;
    for (const PlannedPlaylist &playlist : playlists) {
        try {
            const std::string bytes
                = RewritePlaylist(ReadAll(playlist.source), playlist.source.parent_path(),
                                  std::filesystem::absolute(playlist.destination).parent_path(), results);
            std::filesystem::create_directories(playlist.destination.parent_path());
            platform::StagedFile file(playlist.destination);
            if (const int error = file.write(bytes.data(), bytes.size()); error != 0)
                throw std::system_error(error, std::generic_category());
            file.commit();
        } catch (const std::exception &error) {
            failures.push_back("the playlist '" + playlist.destination.string() + "' (from '" + playlist.source.string()
                               + "'): " + error.what());
        }
    }
    return failures;
}

} // namespace cli
