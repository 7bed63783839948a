// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/adts_scan.h"

#include "base/file_utilities.h"

#include "engine/bitstream/adts_header.h"

AdtsScan ScanAdts(QByteArrayView bytes)
{
    AdtsScan scan;
    const auto *data = reinterpret_cast<const uchar *>(bytes.data());
    qsizetype offset = 0;
    while (offset + qsizetype(engine::AdtsHeader::Size) <= bytes.size()) {
        const std::optional<engine::AdtsHeader> header = engine::ParseAdtsHeader(data + offset);
        if (!header || offset + qsizetype(header->frameLength) > bytes.size())
            break;
        if (scan.sampleRate == 0)
            scan.sampleRate = header->sampleRate;
        else if (scan.sampleRate != header->sampleRate)
            break;
        scan.samples += qint64(header->blocks) * engine::AdtsHeader::SamplesPerBlock;
        offset += qsizetype(header->frameLength);
    }
    return scan;
}

AdtsScan ScanAdtsFile(const QString &path)
{
    AdtsScan scan;
    VisitFileBytes(path, [&](QByteArrayView bytes) { scan = ScanAdts(bytes); });
    return scan;
}
