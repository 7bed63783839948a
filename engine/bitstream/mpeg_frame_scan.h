// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/bitstream/id3v2_tag_length.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>

namespace engine {

/** What a scan of an MPEG audio file's frame headers found. */
struct MpegFrameScan
{
    std::int64_t frames = 0; // audio frames, the gapless header's frame not counted
    double seconds = 0; // their playing time, less the gapless header's delay and padding
    int sampleRate = 0; // the first audio frame's
    bool truncated = false; // the last frame is cut short
    std::int64_t declaredFrames = 0; // what the Xing/Info header declares; 0 when it declares none
    bool endsCleanly = false; // the last frame ends the file, or a tag follows it: no sign of a cut
    std::uint64_t skippedBytes = 0; // between frames of the stream: damage, or a hole, inside it
    bool freeFormat = false; // frames that give no bit rate, their length found from the next frame
    bool unreadable = false; // a read failed, so the count is incomplete
};

/** Reads up to `count` bytes at `offset`: the number read (0 at the end), or a negative number on failure. */
using ReadBytesAt = std::function<std::int64_t(std::uint64_t offset, void *data, std::size_t count)>;

/** Reads through `in`, a file opened in binary mode, which must outlive the reader. */
ReadBytesAt StreamReader(std::istream &in);

/**
 * Walks the frame headers of an MPEG audio file (layers I to III, MPEG 1, 2 and 2.5) without
 * decoding: an ID3v2 tag at the start is skipped, and bytes that do not start a frame followed by
 * another frame (or the end) are passed over, and the audio ends where an APEv2 tag at the end
 * begins. Frames at different sample rates are each counted at their own rate. The LAME/Xing
 * header's encoder delay and padding are taken off.
 */
MpegFrameScan ScanMpegFrames(const std::filesystem::path &file);

/** The same walk over `size` bytes read through `read`, which may throw to abandon the scan. */
MpegFrameScan ScanMpegFrames(std::uint64_t size, const ReadBytesAt &read);

} // namespace engine
