// SPDX-License-Identifier: GPL-3.0-or-later
// ID3v2 tags as taggers write them, reaching an .m4a: text in every encoding ID3v2 allows (and
// bytes that are none), fields of several values, and the layouts of tag and frames that
// libavformat or TagLib alone misread: unsynchronisation, extended headers, compressed frames,
// frame sizes written as plain numbers, frames of no bytes and junk after the frames.
#include "carried_tags.h"
#include "tag_bytes.h"

#include <gtest/gtest.h>

namespace {

TEST_F(CarriedTags, Id3v2TextReachesTheResultInEveryEncoding)
{
    expectCarried({
        {"ID3v2.3 Latin-1 text and ReplayGain",
         [&] {
             return withTag("v23rg.mp3",
                            Id3Tag(3,
                                   Id3Text(3, "TIT2", "Caf\xe9") + Id3Text(3, "TPE1", "Bj\xf6rk")
                                       + Id3Txxx(3, "replaygain_track_gain", "-6.20 dB")
                                       + Id3Txxx(3, "REPLAYGAIN_TRACK_PEAK", "0.98")));
         },
         {"title=Café", "artist=Björk", "replaygain_track_gain=-6.20 dB", "replaygain_track_peak=0.98"},
         {},
         ""},
        {"ID3v2.4 UTF-8 frame with invalid bytes",
         [&] { return withTag("bad.mp3", Id3Tag(4, Id3Text(4, "TIT2", "ok\xff\xfe", 3))); },
         {"title=ok\uFFFD\uFFFD"},
         {},
         "not valid text"},
        // libavformat drops UTF-16 frames without a byte-order mark; taggers read them little-endian.
        {"ID3v2.3 UTF-16 without a byte-order mark",
         [&] {
             return withTag("nobom.mp3",
                            Id3Tag(3,
                                   Id3Text(3, "TSSE", "LAME") + Id3Text(3, "TIT2", Utf16(u"Tïtle Ω"), 1)
                                       + Id3Text(3, "TPE1", Utf16(u"Björk"), 1)
                                       + Id3Text(3, "TALB", Utf16(u"Big End", true), 1)
                                       + Id3Frame(3, "COMM", "\1eng" + Utf16End + Utf16(u"Noté"))
                                       + Id3Frame(3, "TXXX", '\1' + Utf16(u"MOOD") + Utf16End + Utf16(u"Calm"))));
         },
         {"title=Tïtle Ω", "artist=Björk", "album=Big End", "comment=Noté", "MOOD=Calm"},
         {},
         ""},
        {"ID3v2.3 UTF-16 without a byte-order mark, a lone surrogate",
         [&] {
             return withTag("nobom-bad.mp3",
                            Id3Tag(3, Id3Text(3, "TIT2", Utf16(u"ok") + QByteArray("\x3C\xD8", 2), 1)));
         },
         {"title=ok\uFFFD"},
         {},
         "not valid text"},
        // Every value reaches the .m4a, joined, where libavformat kept the first.
        {"ID3v2.4 text frames of several values",
         [&] {
             return withTag("multi.mp3",
                            Id3Tag(4,
                                   Id3Text(4, "TPE1", QByteArray("One\0Two", 7), 3)
                                       + Id3Frame(4, "TXXX", QByteArray("\3MOOD\0Calm\0Warm", 15))));
         },
         {"artist=One; Two", "MOOD=Calm; Warm"},
         {},
         ""},
        // TagLib alone writes no free-form item whose name holds a colon.
        {"TXXX frames whose descriptions hold colons",
         [&] {
             return withTag(
                 "colons.mp3",
                 Id3Tag(3, Id3Txxx(3, "QuodLibet::rating", "0.8") + Id3Txxx(3, "a:b", "c") + Id3Txxx(3, "a_b", "d")));
         },
         {"QuodLibet::rating=0.8", "a:b=c", "a_b=d"},
         {},
         ""},
    });
}

TEST_F(CarriedTags, Id3v2TagsReachTheResultWhateverTheirLayout)
{
    const QByteArray front = frontCover();
    ASSERT_FALSE(front.isEmpty());
    expectCarried({
        // libavformat alone cuts such a picture short and loses the frames after it.
        {"ID3v2.3 unsynchronised as a whole: the cover and a frame after it",
         [&] {
             QByteArray tag = Id3Tag(3, Unsynchronised(Id3Picture(3, 3, front) + Id3Text(3, "TPE1", "After")));
             tag[5] = char(0x80);
             return withTag("unsync.mp3", tag);
         },
         {"artist=After"},
         front,
         ""},
        // TagLib inflates them; they were left out before.
        {"ID3v2.3 frames compressed with zlib, the cover among them",
         [&] {
             return withTag("zlib.mp3",
                            Id3Tag(3,
                                   Id3CompressedFrame("TIT2", QByteArray("\0Packed", 7))
                                       + Id3CompressedFrame("TXXX", QByteArray("\0MOOD\0Calm", 10))
                                       + Id3CompressedFrame("APIC", QByteArray("\0image/jpeg\0\3\0", 14) + front)));
         },
         {"title=Packed", "MOOD=Calm"},
         front,
         ""},
        // TagLib alone skips an ID3v2.3 extended header short (its size leaves out its own four
        // bytes) and reads an ID3v2.4 one's length less of frames; it stops at a frame of no bytes.
        {"ID3v2.3 tag with an extended header",
         [&] {
             QByteArray tag = Id3Tag(3,
                                     QByteArray("\0\0\0\6\0\0\0\0\0\0", 10) + Id3Text(3, "TIT2", "Extended")
                                         + Id3Text(3, "TPE1", "Three") + Id3Picture(3, 3, front));
             tag[5] = char(0x40);
             return withTag("extended3.mp3", tag);
         },
         {"title=Extended", "artist=Three"},
         front,
         ""},
        {"ID3v2.4 tag with an extended header holding a CRC",
         [&] {
             QByteArray tag = Id3Tag(4,
                                     QByteArray("\0\0\0\x0c\x01\x20\x05\x01\x02\x03\x04\x05", 12)
                                         + Id3Text(4, "TIT2", "Extended") + Id3Text(4, "TPE1", "Four"));
             tag[5] = char(0x40);
             return withTag("extended4.mp3", tag);
         },
         {"title=Extended", "artist=Four"},
         {},
         ""},
        {"ID3v2.3 tag unsynchronised as a whole with an extended header holding a CRC, and a compressed "
         "frame after a frame of no bytes",
         [&] {
             QByteArray tag = Id3Tag(3,
                                     Unsynchronised(QByteArray("\0\0\0\x0a\x80\0\0\0\0\0\xff\xe0\xff\xff", 14)
                                                    + Id3Text(3, "TIT2", "Both") + Id3Frame(3, "TCOM", {})
                                                    + Id3CompressedFrame("TPE1", QByteArray("\0Squeezed", 9))
                                                    + Id3Picture(3, 3, front)));
             tag[5] = char(0xc0);
             return withTag("unsynchronised extended.mp3", tag);
         },
         {"title=Both", "artist=Squeezed"},
         front,
         ""},
        // Sizes of 128 and more read as 28-bit numbers would end this comment inside its own text.
        {"ID3v2.4 tag with frame sizes written as plain numbers, as iTunes writes them",
         [&] {
             const QByteArray comment = QByteArray("\0eng\0", 5) + QByteArray(295, 'C');
             const QByteArray itunesComment
                 = QByteArray("COMM", 4) + Big32(quint32(comment.size())) + QByteArray(2, '\0') + comment;
             return withTag("itunes.mp3",
                            Id3Tag(4, Id3Text(4, "TIT2", "Sized") + itunesComment + Id3Text(4, "TALB", "After")));
         },
         {"title=Sized", "comment=" + QString(295, 'C'), "album=After"},
         {},
         ""},
        {"ID3v2.3 tag with a frame of no bytes and bytes that are not padding after its frames",
         [&] {
             return withTag("junk padding.mp3",
                            Id3Tag(3,
                                   Id3Text(3, "TIT2", "Junk") + Id3Frame(3, "TCOM", {}) + Id3Text(3, "TPE1", "Kept")
                                       + QByteArray("\0\0\x07\0", 4)));
         },
         {"title=Junk", "artist=Kept"},
         {},
         ""},
        {"ID3v2.3 tag whose first frame has no bytes",
         [&] {
             return withTag(
                 "empty frame.mp3",
                 Id3Tag(3, Id3Frame(3, "TCOM", {}) + Id3Text(3, "TIT2", "After") + Id3Text(3, "TPE1", "Empty")));
         },
         {"title=After", "artist=Empty"},
         {},
         ""},
    });
}

} // namespace
