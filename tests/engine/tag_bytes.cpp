// SPDX-License-Identifier: GPL-3.0-or-later
#include "tag_bytes.h"

#include <algorithm>

// Each byte takes 8 bits, or 7 when syncSafe. For example, 200 gives 00 00 00 C8 plainly and 00 00
// 01 48 sync-safe. Bits above 28 are lost in sync-safe form.
QByteArray Big32(quint32 value, bool syncSafe)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[3 - i] = char(syncSafe ? (value >> (7 * i)) & 0x7F : (value >> (8 * i)) & 0xFF);
    return bytes;
}

// For example, 0x01020304 gives 04 03 02 01.
QByteArray Little32(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((value >> (8 * i)) & 0xFF);
    return bytes;
}

QByteArray Id3Frame(int version, const char *id, const QByteArray &body)
{
    // ID3v2.2 uses a three-letter ID and a three-byte size, made by dropping Big32's top byte.
    if (version == 2)
        return QByteArray(id, 3) + Big32(quint32(body.size())).mid(1) + body;
    // ID3v2.3 and v2.4 use a four-letter ID, a size that is sync-safe only in v2.4, and then two
    // zero flag bytes.
    return QByteArray(id, 4) + Big32(quint32(body.size()), version == 4) + QByteArray(2, '\0') + body;
}

QByteArray Id3Tag(int version, const QByteArray &frames)
{
    // The header is "ID3", the major version, a zero revision and zero flags, then the sync-safe
    // size of the frames alone, which excludes this 10-byte header.
    return QByteArray("ID3", 3) + char(version) + QByteArray(2, '\0') + Big32(quint32(frames.size()), true) + frames;
}

QByteArray Id3CompressedFrame(const char *id, const QByteArray &body)
{
    const QByteArray compressed = qCompress(body);
    // The frame size counts qCompress's 4-byte length prefix along with the stream. A second flag
    // byte of 0x80 marks the frame compressed.
    return QByteArray(id, 4) + Big32(quint32(compressed.size())) + QByteArray("\0\x80", 2) + compressed;
}

QByteArray WithChunk(QByteArray file, const char *id, QByteArray body, bool bigEndian)
{
    // Sizes are little-endian for RIFF and reversed to big-endian for AIFF.
    const auto size = [&](quint32 value) {
        QByteArray bytes = Little32(value);
        if (bigEndian)
            std::reverse(bytes.begin(), bytes.end());
        return bytes;
    };
    // The chunk size is taken before padding, so the pad byte keeps the file even-aligned without
    // being counted in the chunk size.
    const quint32 bodySize = quint32(body.size());
    if (body.size() % 2)
        body += '\0';
    file += QByteArray(id, 4) + size(bodySize) + body;
    // The outer size at offset 4 covers everything after the first 8 bytes, including the pad.
    file.replace(4, 4, size(quint32(file.size() - 8)));
    return file;
}

QByteArray Unsynchronised(const QByteArray &frames)
{
    QByteArray out;
    for (int i = 0; i < frames.size(); ++i) {
        out += frames[i];
        const bool last = i + 1 == frames.size();
        // A 0x00 goes after an 0xFF when the next byte is 0x00, when the next byte has its top
        // three bits set, or when there is no next byte; for example, FF E0 becomes FF 00 E0.
        // frames[i + 1] is read only when `last` is false.
        if (quint8(frames[i]) == 0xFF && (last || frames[i + 1] == '\0' || (quint8(frames[i + 1]) & 0xE0) == 0xE0))
            out += '\0';
    }
    return out;
}

QByteArray Id3Text(int version, const char *id, const QByteArray &text, char encoding)
{
    return Id3Frame(version, id, encoding + text);
}

QByteArray Id3Txxx(int version, const QByteArray &description, const QByteArray &value)
{
    // The frame holds encoding 0, the description with its terminator, and then the value.
    return Id3Frame(version, version == 2 ? "TXX" : "TXXX", '\0' + description + '\0' + value);
}

QByteArray Id3Picture(int version, char type, const QByteArray &jpeg)
{
    // The frame holds encoding 0, then "JPG" without a terminator in v2.2 or "image/jpeg" with one
    // otherwise, then the type, then an empty description's terminator, then the image.
    if (version == 2)
        return Id3Frame(2, "PIC", QByteArray("\0JPG", 4) + type + QByteArray("\0", 1) + jpeg);
    return Id3Frame(version, "APIC", QByteArray("\0image/jpeg\0", 12) + type + QByteArray("\0", 1) + jpeg);
}

QByteArray Id3PictureAs(int version, const QByteArray &format, char type, char encoding, const QByteArray &description,
                        const QByteArray &image)
{
    // v2.2 keeps at most three letters of `format`, unterminated. Later versions terminate the
    // MIME type.
    const QByteArray head = version == 2 ? format.left(3) : format + '\0';
    return Id3Frame(version, version == 2 ? "PIC" : "APIC", encoding + head + type + description + image);
}

QByteArray Utf16(QStringView text, bool bigEndian)
{
    QByteArray bytes;
    // Each UTF-16 code unit becomes two bytes, so a character outside the BMP, held as a surrogate
    // pair, gives four.
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

const QByteArray Utf16End(2, '\0');
const QByteArray NoDescription(1, '\0');

QByteArray Id3v1Tag(const QByteArray &title, const QByteArray &artist, char track)
{
    QByteArray tag("TAG", 3);
    // Each field is padded or cut to 30 bytes. Truncating to 93 then keeps "TAG", title, artist
    // and album, and drops the fourth field.
    for (const QByteArray &field : {title, artist, QByteArray("Album"), QByteArray()})
        tag += field.leftJustified(30, '\0', true);
    tag.truncate(93);
    // Year, a 28-byte comment, the zero byte that marks ID3v1.1, the track and a genre byte
    // follow: 93 + 4 + 28 + 1 + 1 + 1 = 128.
    tag += QByteArray("1999").leftJustified(4, '\0') + QByteArray(28, '\0') + '\0' + track + char(8);
    return tag;
}

QByteArray ApeTag(const QList<QPair<QByteArray, QByteArray>> &items, quint32 itemFlags)
{
    QByteArray body;
    for (const auto &[key, value] : items)
        body += Little32(quint32(value.size())) + Little32(itemFlags) + key + '\0' + value;
    const auto frame = [&](quint32 flags) {
        // The size counts the items and the 32-byte footer but not the header.
        return QByteArray("APETAGEX", 8) + Little32(2000) + Little32(quint32(body.size() + 32))
            + Little32(quint32(items.size())) + Little32(flags) + QByteArray(8, '\0');
    };
    // The header's flags say the tag has a header and that this frame is it. The footer's flags
    // say only that a header exists.
    return frame(0xA0000000) + body + frame(0x80000000);
}

QByteArray WavWithInfo(const QByteArray &wav, const QByteArray &title, const QByteArray &artist)
{
    const auto chunk = [](const char *id, QByteArray text) {
        // The text is NUL-terminated and padded to even length, and unlike in WithChunk the size
        // counts the pad: "Song" gives 6.
        text += '\0';
        if (text.size() % 2)
            text += '\0';
        return QByteArray(id, 4) + Little32(quint32(text.size())) + text;
    };
    const QByteArray info = "INFO" + chunk("INAM", title) + chunk("IART", artist);
    QByteArray out = wav + "LIST" + Little32(quint32(info.size())) + info;
    // The RIFF size is renewed to cover the appended LIST chunk.
    out.replace(4, 4, Little32(quint32(out.size() - 8)));
    return out;
}
