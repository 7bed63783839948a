// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>

namespace engine {

/** What a scan of an MPEG audio file's frame headers found. */
struct MpegFrameScan
{
    std::int64_t frames = 0; // audio frames, the gapless header's frame not counted
    double seconds = 0; // their playing time, less the gapless header's delay and padding
    bool truncated = false; // the last frame is cut short, or fewer frames than the header declares
};

/**
 * Walks the frame headers of an MPEG audio file (layers I to III, MPEG 1, 2 and 2.5) without
 * decoding: an ID3v2 tag at the start is skipped, and bytes that do not start a frame followed by
 * another frame (or the end) are passed over. Frames at different sample rates are each counted
 * at their own rate. The LAME/Xing header's encoder delay and padding are taken off.
 */
MpegFrameScan ScanMpegFrames(const std::filesystem::path &file);

} // namespace engine
