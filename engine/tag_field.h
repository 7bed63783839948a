// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace engine {

/** One text tag: its name and its value in UTF-8. */
struct TagField
{
    std::string key;
    std::string value;

    bool operator==(const TagField &) const = default;
};

using TagFields = std::vector<TagField>;

} // namespace engine
