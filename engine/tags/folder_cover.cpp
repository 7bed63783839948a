// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/tags/folder_cover.h"

#include "engine/tags/ascii_text.h"

#include <array>
#include <string>
#include <string_view>

namespace engine {

namespace {

constexpr std::array<std::string_view, 4> Stems{"cover", "folder", "front", "album"};
constexpr std::array<std::string_view, 3> Extensions{".jpg", ".jpeg", ".png"};

// Where a name stands in the order of preference; past the end when it is no cover's name.
std::size_t Rank(const std::string &lowerName)
{
    for (std::size_t stem = 0; stem < Stems.size(); ++stem) {
        for (std::size_t extension = 0; extension < Extensions.size(); ++extension) {
            if (lowerName.size() == Stems[stem].size() + Extensions[extension].size()
                && lowerName.starts_with(Stems[stem]) && lowerName.ends_with(Extensions[extension]))
                return stem * Extensions.size() + extension;
        }
    }
    return Stems.size() * Extensions.size();
}

} // namespace

std::optional<std::filesystem::path> FindFolderCover(const std::filesystem::path &folder)
{
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    std::optional<std::filesystem::path> best;
    std::size_t bestRank = Stems.size() * Extensions.size();
    std::string bestName;
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        const std::size_t rank = Rank(AsciiLowercase(name));
        // Among names that differ only in case ("Cover.jpg", "cover.jpg"), the first in byte order.
        if (rank > bestRank || (rank == bestRank && name >= bestName))
            continue;
        std::error_code statError;
        if (!entries->is_regular_file(statError))
            continue;
        best = entries->path();
        bestRank = rank;
        bestName = name;
    }
    return best;
}

} // namespace engine
