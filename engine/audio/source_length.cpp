// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/audio/source_length.h"

#include "engine/bitstream/mpeg_frame_scan.h"
#include "engine/audio/source_decoder.h"
#include "engine/conversion_failure.h"
#include "platform/read_only_file.h"

#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace engine {

// MP3 is counted from its frame headers. Any other container must declare its samples, or the
// length is refused rather than guessed.
double CountSourceSeconds(const platform::ReadOnlyFile &file, const SourceDecoder &decoder,
                          const std::atomic<bool> *stop, std::string &warning)
{
    if (decoder.containerName() == "mp3") {
        const MpegFrameScan scan
            = ScanMpegFrames(file.size(), [&](std::uint64_t offset, void *data, std::size_t count) {
                  if (stop && stop->load(std::memory_order_relaxed))
                      throw SourceDecoder::Stopped{};
                  return file.readAt(offset, data, count);
              });
        if (scan.unreadable)
            throw ConversionFailure(FailureKind::SourceUnreadable, "cannot read the whole file to count its frames");
        if (scan.freeFormat)
            throw ConversionFailure(FailureKind::SourceUnsupported, FreeFormatReason);
        if (scan.truncated)
            throw ConversionFailure(FailureKind::SourceDamaged,
                                    "the file is truncated: its last MPEG audio frame is cut short");
        // A header declaring more frames than found counts as damage when the frames do not end
        // cleanly or junk lies between them. Otherwise only `warning` is set and the scanned
        // seconds stand.
        if (scan.declaredFrames > scan.frames && !scan.endsCleanly)
            throw ConversionFailure(FailureKind::SourceDamaged,
                                    "the file is truncated: it holds " + std::to_string(scan.frames) + " of the "
                                        + std::to_string(scan.declaredFrames) + " frames its header declares");
        if (scan.declaredFrames > scan.frames && scan.skippedBytes > 0)
            throw ConversionFailure(FailureKind::SourceDamaged,
                                    "the file is damaged: it holds " + std::to_string(scan.frames) + " of the "
                                        + std::to_string(scan.declaredFrames) + " frames its header declares, with "
                                        + std::to_string(scan.skippedBytes) + " bytes that are no frame between them");
        if (scan.declaredFrames > scan.frames)
            warning = "its header declares " + std::to_string(scan.declaredFrames) + " frames; the file holds "
                + std::to_string(scan.frames) + ", all whole";
        return scan.seconds;
    }
    // Example: 441000 declared samples at 44100 Hz give 10.0 seconds. With no declared samples the
    // function throws below.
    if (const std::int64_t samples = decoder.declaredSamples(); samples > 0)
        return static_cast<double>(samples) / decoder.codec()->sample_rate;
    throw ConversionFailure(FailureKind::SourceUnsupported,
                            "its length cannot be counted without decoding it (the " + decoder.containerName()
                                + " container declares none)");
}

} // namespace engine
