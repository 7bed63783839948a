// SPDX-License-Identifier: GPL-3.0-or-later
#include "icon_file.h"

#include <QtEndian>

namespace {
constexpr int DirectorySize = 6;
constexpr int EntrySize = 16;
constexpr int BitmapHeaderSize = 40;

void Append16(QByteArray &bytes, quint16 value)
{
    const quint16 little = qToLittleEndian(value);
    bytes.append(reinterpret_cast<const char *>(&little), sizeof little);
}

void Append32(QByteArray &bytes, quint32 value)
{
    const quint32 little = qToLittleEndian(value);
    bytes.append(reinterpret_cast<const char *>(&little), sizeof little);
}

// The picture as the container stores it: a bitmap header whose height counts the
// colour rows and the mask rows, the colour rows bottom-up in BGRA order, then the
// mask rows bottom-up, one bit a pixel, each row padded to 32 bits.
QByteArray BitmapBytes(const QImage &picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const int width = image.width();
    const int height = image.height();
    const int maskStride = (width + 31) / 32 * 4;

    QByteArray colours;
    QByteArray mask;
    for (int y = height - 1; y >= 0; --y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        QByteArray maskRow(maskStride, '\0');
        for (int x = 0; x < width; ++x) {
            Append32(colours, line[x]);
            // Fully transparent pixels are marked in the mask for readers that ignore alpha.
            if (qAlpha(line[x]) == 0)
                maskRow[x / 8] = char(maskRow[x / 8] | (0x80 >> (x % 8)));
        }
        mask.append(maskRow);
    }

    QByteArray bytes;
    Append32(bytes, BitmapHeaderSize);
    Append32(bytes, quint32(width));
    Append32(bytes, quint32(height * 2));
    Append16(bytes, 1); // planes
    Append16(bytes, 32); // bits per pixel
    Append32(bytes, 0); // no compression
    Append32(bytes, quint32(colours.size() + mask.size()));
    Append32(bytes, 0);
    Append32(bytes, 0);
    Append32(bytes, 0);
    Append32(bytes, 0);
    return bytes + colours + mask;
}
} // namespace

QByteArray IconFileBytes(const QImage &picture, IconFileKind kind, QPoint hotspot)
{
    Q_ASSERT(picture.width() <= 256 && picture.height() <= 256);
    const QByteArray bitmap = BitmapBytes(picture);

    QByteArray bytes;
    Append16(bytes, 0);
    Append16(bytes, quint16(kind));
    Append16(bytes, 1); // one picture

    // 256 pixels is written as 0.
    bytes.append(char(picture.width() & 0xFF));
    bytes.append(char(picture.height() & 0xFF));
    bytes.append('\0'); // no palette
    bytes.append('\0');
    if (kind == IconFileKind::Cursor) {
        Append16(bytes, quint16(hotspot.x()));
        Append16(bytes, quint16(hotspot.y()));
    } else {
        Append16(bytes, 1);
        Append16(bytes, 32);
    }
    Append32(bytes, quint32(bitmap.size()));
    Append32(bytes, DirectorySize + EntrySize);
    return bytes + bitmap;
}
