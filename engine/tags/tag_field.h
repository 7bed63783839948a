// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace engine {

/** One text tag: its name and its values in UTF-8 (most fields hold one; ID3v2.4 and Vorbis comments may hold several).
 */
struct TagField
{
    std::string key;
    std::vector<std::string> values;

    bool operator==(const TagField &) const = default;
};

using TagFields = std::vector<TagField>;

} // namespace engine
