// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/audio/ffmpeg_handles.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

struct AVCodecParameters;

namespace platform {
class ReadOnlyFile;
}

namespace engine {

class SourceDecoder;

/** One packet of a source's audio, as the demuxer hands it over. */
struct IndexedPacket
{
    std::uint64_t offset = 0; // where its bytes lie in the file
    std::uint32_t size = 0;
    std::uint32_t samples = 0; // what it decodes to, per channel
    std::int64_t start = 0; // its first sample on the decoder's time line (before the start is skipped)
};

/**
 * Every packet of a source whose packets are plain runs of its bytes (MPEG audio in an MP3 file,
 * PCM in a WAV file), so that a decoder fed them from any packet on gives what the decoder of the
 * whole file gives there, after a few packets for it to settle. Made by one pass of the demuxer
 * with nothing decoded; each packet's bytes are compared with the file's where they are said to lie.
 */
struct PacketIndex
{
    std::vector<IndexedPacket> packets;
    /** The demuxer's skip-samples side data, which the decoder acts on, by packet. */
    std::map<std::size_t, std::vector<std::uint8_t>> skipSideData;
    /** Samples the decoder drops at the start (a gapless header's encoder delay). */
    std::int64_t startSkip = 0;
    /** Packets to feed before the one a segment starts in, for the decoder to settle. */
    int settlingPackets = 0;
    CodecParametersHandle parameters;

    /** The packet that holds the decoder's sample `sample`; the last when past the end. */
    std::size_t packetHolding(std::int64_t sample) const;
};

/**
 * Indexes the packets of the source `decoder` has opened (and has not yet read), or nothing when
 * the source is of a kind whose packets are not plain runs of its bytes, or when a packet does not
 * match the file. Throws SourceDecoder::Stopped when `stop` is raised, std::runtime_error when a
 * read fails.
 */
std::optional<PacketIndex> IndexPackets(SourceDecoder &decoder, const platform::ReadOnlyFile &file,
                                        const std::atomic<bool> *stop);

} // namespace engine
