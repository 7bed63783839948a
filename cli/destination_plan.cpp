// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/destination_plan.h"

#include <iterator>
#include <map>

namespace cli {

namespace {

std::filesystem::path ResultName(const std::filesystem::path &source, const std::string &extension)
{
    std::filesystem::path name = source.filename();
    name.replace_extension(extension);
    return name;
}

// A path to compare by: folders resolved through their links, so two spellings of one file meet.
std::filesystem::path Identity(const std::filesystem::path &path)
{
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    return error ? path.lexically_normal() : resolved;
}

} // namespace

DestinationPlan PlanDestinations(const std::vector<SourceFile> &sources, const std::filesystem::path &outputFolder,
                                 bool keepTree, const std::string &extension)
{
    DestinationPlan plan;
    std::map<std::filesystem::path, std::filesystem::path> sourceAt; // identity -> source
    std::map<std::filesystem::path, std::filesystem::path> destinationOf; // identity -> its source
    for (const SourceFile &source : sources)
        sourceAt.emplace(Identity(source.path), source.path);

    for (const SourceFile &source : sources) {
        std::filesystem::path folder = source.path.parent_path();
        if (!outputFolder.empty()) {
            folder = outputFolder;
            if (keepTree && !source.root.empty())
                folder /= source.path.parent_path().lexically_relative(source.root);
        }
        const std::filesystem::path destination = (folder / ResultName(source.path, extension)).lexically_normal();
        const std::filesystem::path identity = Identity(destination);
        if (const auto replaced = sourceAt.find(identity); replaced != sourceAt.end())
            plan.clashes.push_back({source.path, replaced->second, destination});
        else if (const auto [earlier, added] = destinationOf.emplace(identity, source.path); !added)
            plan.clashes.push_back({earlier->second, source.path, destination});
        plan.files.push_back({source, destination});
    }
    return plan;
}

std::vector<PlannedFile> ShardOf(std::vector<PlannedFile> files, int index, int count)
{
    const auto boundary = [&](int part) {
        return static_cast<std::ptrdiff_t>(files.size() * static_cast<std::size_t>(part)
                                           / static_cast<std::size_t>(count));
    };
    const std::ptrdiff_t first = boundary(index - 1);
    const std::ptrdiff_t last = boundary(index);
    return std::vector<PlannedFile>(std::make_move_iterator(files.begin() + first),
                                    std::make_move_iterator(files.begin() + last));
}

} // namespace cli
