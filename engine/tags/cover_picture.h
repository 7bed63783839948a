// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace engine {

/** A picture to write into a result as its front cover: JPEG or PNG bytes as they are. */
struct CoverPicture
{
    enum class Kind {
        Other,
        Jpeg,
        Png,
    };
    Kind kind = Kind::Other;
    std::string kindName; // what it is when neither JPEG nor PNG, for the warning
    bool unreadable = false; // a picture block of the tag that could not be read
    int width = 0;
    int height = 0;
    std::string bytes;
};

/** Why `picture` cannot go into an MP4 file as its cover (not JPEG or PNG, cut short, no size); empty when it can. */
std::string CoverProblem(const CoverPicture &picture);

/**
 * A picture from an image file's bytes: its kind from its signature (named for the warning when
 * it is GIF, WebP, BMP, TIFF, AVIF, HEIF or JPEG XL), its size from its header.
 */
CoverPicture PictureFromImageBytes(std::string bytes);

} // namespace engine
