// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace engine {

/** The container the AAC stream is written in. */
enum class OutputFormat {
    Adts, // a plain .aac file
    Mp4, // an .m4a file: MP4 audio whose edit list gives the source's exact length
};

} // namespace engine
