// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/adts_scan.h"

#include "base/file_utilities.h"

#include "engine/bitstream/adts_frame_walk.h"
#include "engine/bitstream/adts_header.h"

#include <cstring>

AdtsScan ScanAdts(QByteArrayView bytes)
{
    const auto read = [bytes](std::uint64_t offset, void *data, std::size_t count) -> std::int64_t {
        if (offset >= std::uint64_t(bytes.size()))
            return 0;
        // The read reports how many bytes it copied: for a 100-byte stream, offset 90 and count 20
        // copy 10 bytes, and any offset at or past the end gives 0.
        const std::size_t available = std::min<std::size_t>(count, std::size_t(bytes.size()) - offset);
        std::memcpy(data, bytes.data() + offset, available);
        return std::int64_t(available);
    };
    AdtsScan scan;
    if (const std::optional<engine::AdtsFrameCount> count
        = engine::CountAdtsFrames(std::uint64_t(bytes.size()), read)) {
        scan.sampleRate = count->sampleRate;
        // Widened to qint64 before the multiplication, so long streams do not overflow.
        scan.samples = qint64(count->frames) * engine::AdtsHeader::SamplesPerBlock;
    }
    return scan;
}

AdtsScan ScanAdtsFile(const QString &path)
{
    AdtsScan scan;
    // The scan keeps its zero values unless the callback runs.
    VisitFileBytes(path, [&](QByteArrayView bytes) { scan = ScanAdts(bytes); });
    return scan;
}
