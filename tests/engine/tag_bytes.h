// SPDX-License-Identifier: GPL-3.0-or-later
// Tags written byte by byte, for the cases no tagging tool writes: ID3v2.2/2.3/2.4 frames and
// tags, ID3v1, APEv2, and chunks of RIFF WAV and AIFF files.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QStringView>

/** `value` as four bytes, most significant first; with `syncSafe` seven bits to a byte. */
QByteArray Big32(quint32 value, bool syncSafe = false);
/** `value` as four bytes, least significant first. */
QByteArray Little32(quint32 value);

/** One ID3v2 frame of `version` (2, 3 or 4): three-letter IDs and sizes in ID3v2.2. */
QByteArray Id3Frame(int version, const char *id, const QByteArray &body);
/** An ID3v2 tag of `version` around `frames`, with no flags. */
QByteArray Id3Tag(int version, const QByteArray &frames);
/**
 * An ID3v2.3 frame compressed with zlib: its flags say so, and its body is the uncompressed size
 * (four bytes, most significant first) then the zlib stream, which is what qCompress gives.
 */
QByteArray Id3CompressedFrame(const char *id, const QByteArray &body);
/** `frames` unsynchronised: a 0x00 after each 0xFF that a 0x00 or 0b111xxxxx follows, or that ends them. */
QByteArray Unsynchronised(const QByteArray &frames);
/** A text frame in Latin-1 (encoding 0) or UTF-8 (3). */
QByteArray Id3Text(int version, const char *id, const QByteArray &text, char encoding = 0);
/** A user text frame (TXXX, TXX in ID3v2.2) in Latin-1. */
QByteArray Id3Txxx(int version, const QByteArray &description, const QByteArray &value);
/** An attached JPEG of ID3 picture type `type` (3: front cover, 4: back cover). */
QByteArray Id3Picture(int version, char type, const QByteArray &jpeg);
/**
 * An attached picture as other taggers write it: `format` a MIME type (a v2.2 PIC's three
 * letters), and the encoding and description (with their terminator) as given.
 */
QByteArray Id3PictureAs(int version, const QByteArray &format, char type, char encoding, const QByteArray &description,
                        const QByteArray &image);
/** `text` in UTF-16 without a byte-order mark: little-endian as Windows taggers write it, or big-endian. */
QByteArray Utf16(QStringView text, bool bigEndian = false);
/** The terminator of a UTF-16 description. */
extern const QByteArray Utf16End;
/** An empty description in Latin-1: its terminator alone. */
extern const QByteArray NoDescription;

/** A 128-byte ID3v1.1 tag with its text as given (Latin-1 bytes). */
QByteArray Id3v1Tag(const QByteArray &title, const QByteArray &artist, char track);
/**
 * An APEv2 tag with a header and a footer, as taggers such as python3-mutagen write it; its items
 * are text, or binary (a cover) with `itemFlags` 2.
 */
QByteArray ApeTag(const QList<QPair<QByteArray, QByteArray>> &items, quint32 itemFlags = 0);

/**
 * `file` (a RIFF WAV, little-endian, or an AIFF, big-endian) with one more chunk at its end and
 * its outer size grown to match.
 */
QByteArray WithChunk(QByteArray file, const char *id, QByteArray body, bool bigEndian);
/** A WAV file with a RIFF LIST INFO chunk holding `title` and `artist` as given. */
QByteArray WavWithInfo(const QByteArray &wav, const QByteArray &title, const QByteArray &artist);
