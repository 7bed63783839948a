// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/adts_scan.h"

#include "base/file_utilities.h"

#include <array>

namespace {
constexpr int HeaderSize = 7;
constexpr int SamplesPerBlock = 1024;
constexpr std::array<int, 13> SampleRates{96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                          22050, 16000, 12000, 11025, 8000,  7350};
} // namespace

AdtsScan ScanAdts(QByteArrayView bytes)
{
    AdtsScan scan;
    const auto *data = reinterpret_cast<const uchar *>(bytes.data());
    qsizetype offset = 0;
    while (offset + HeaderSize <= bytes.size()) {
        const uchar *p = data + offset;
        if (p[0] != 0xFF || (p[1] & 0xF6) != 0xF0)
            break;
        const int rateIndex = (p[2] >> 2) & 0x0F;
        const int length = ((p[3] & 0x03) << 11) | (p[4] << 3) | (p[5] >> 5);
        if (rateIndex >= int(SampleRates.size()) || length < HeaderSize || offset + length > bytes.size())
            break;
        if (scan.sampleRate == 0)
            scan.sampleRate = SampleRates[rateIndex];
        else if (scan.sampleRate != SampleRates[rateIndex])
            break;
        scan.samples += qint64((p[6] & 0x03) + 1) * SamplesPerBlock;
        offset += length;
    }
    return scan;
}

AdtsScan ScanAdtsFile(const QString &path)
{
    AdtsScan scan;
    VisitFileBytes(path, [&](QByteArrayView bytes) { scan = ScanAdts(bytes); });
    return scan;
}
