// SPDX-License-Identifier: GPL-3.0-or-later
// The cover an .m4a result takes from its source: the front cover among other pictures, in every
// ID3v2 version and in APEv2, whatever the description's encoding; a picture an .m4a cannot hold
// (WebP, GIF, cut short) is left out and the warning says so.
#include "carried_tags.h"
#include "support/media_helpers.h"
#include "tag_bytes.h"

#include <gtest/gtest.h>

namespace {

// Each case writes a source and expects either the front cover's exact bytes, or no cover with a
// warning naming why it was dropped.
TEST_F(CarriedTags, TheFrontCoverReachesTheResultAndAPictureItCannotHoldIsSaidLeftOut)
{
    const QByteArray back = backCover();
    const QByteArray front = frontCover();
    const QByteArray webp = picture("front.webp", "testsrc=s=40x30");
    const QByteArray gif = picture("front.gif", "testsrc=s=40x30");
    ASSERT_FALSE(back.isEmpty());
    ASSERT_FALSE(front.isEmpty());
    // The signatures must show real WebP and GIF files, or the cases below would not test those
    // formats.
    ASSERT_TRUE(webp.startsWith("RIFF") && webp.mid(8, 4) == "WEBP");
    ASSERT_TRUE(gif.startsWith("GIF8"));
    // The back cover (type 4) comes before the front (type 3), so the first picture is not the one
    // the result must take.
    const auto coverPair = [&](int version) {
        return Id3Tag(version,
                      Id3Text(version, version == 2 ? "TT2" : "TIT2", "Pair") + Id3Picture(version, 4, back)
                          + Id3Picture(version, 3, front));
    };
    expectCarried({
        {"ID3v2.2 back then front, TPA and TCM",
         [&] {
             // The ID3v2.2 text frames TPA and TCM must reach the result as disc and composer.
             return withTag("v22.mp3",
                            Id3Tag(2,
                                   Id3Text(2, "TT2", "Pair") + Id3Text(2, "TPA", "2/3") + Id3Text(2, "TCM", "Comp")
                                       + Id3Picture(2, 4, back) + Id3Picture(2, 3, front)));
         },
         {"title=Pair", "disc=2/3", "composer=Comp"},
         front,
         ""},
        {"ID3v2.3 back then front", [&] { return withTag("v23.mp3", coverPair(3)); }, {"title=Pair"}, front, ""},
        {"ID3v2.4 back then front", [&] { return withTag("v24.mp3", coverPair(4)); }, {"title=Pair"}, front, ""},
        {"ID3v2.3 back cover only",
         [&] { return withTag("back.mp3", Id3Tag(3, Id3Picture(3, 4, back))); },
         {},
         back,
         ""},
        {"ID3v2.3 JPEG cover with a UTF-16 description without a byte-order mark",
         [&] {
             // The description uses encoding 1 in little-endian UTF-16 with no byte-order mark,
             // ended by two zero bytes.
             return withTag("nobom-cover.mp3",
                            Id3Tag(3, Id3PictureAs(3, "image/jpeg", 3, 1, Utf16(u"Front") + Utf16End, front)));
         },
         {},
         front,
         ""},
        // libavformat leaves out pictures of a type it does not know.
        {"ID3v2.3 WebP front cover",
         [&] {
             return withTag(
                 "webp.mp3",
                 Id3Tag(3, Id3Text(3, "TIT2", "Web") + Id3PictureAs(3, "image/webp", 3, 0, NoDescription, webp)));
         },
         {"title=Web"},
         {},
         "cover picture was left out: it is webp"},
        {"ID3v2.4 JPEG back cover and WebP front cover",
         [&] {
             // The only JPEG here is the back cover, so with the WebP front dropped, no cover is
             // expected.
             return withTag(
                 "webp-front.mp3",
                 Id3Tag(4, Id3Picture(4, 4, back) + Id3PictureAs(4, "image/webp", 3, 0, NoDescription, webp)));
         },
         {},
         {},
         "cover picture was left out: it is webp"},
        {"ID3v2.2 GIF cover",
         [&] { return withTag("gif.mp3", Id3Tag(2, Id3PictureAs(2, "GIF", 3, 0, NoDescription, gif))); },
         {},
         {},
         "cover picture was left out: it is gif"},
        {"cut-short front cover",
         [&] {
             // Only the first half of the JPEG's bytes is kept.
             return withTag("cut.mp3",
                            Id3Tag(3, Id3Text(3, "TIT2", "Cut") + Id3Picture(3, 3, front.left(front.size() / 2))));
         },
         {"title=Cut"},
         {},
         "cover picture was left out: it is damaged or cut short"},
        {"empty front cover",
         [&] {
             // The picture is typed as JPEG but holds no image bytes at all.
             return withTag(
                 "empty.mp3",
                 Id3Tag(3, Id3Text(3, "TIT2", "Empty") + Id3PictureAs(3, "image/jpeg", 3, 0, NoDescription, {})));
         },
         {"title=Empty"},
         {},
         "cover picture was left out: it is empty"},
        {"front cover typed JPEG that is no image",
         [&] {
             // The picture is typed as JPEG, but its bytes are plain text.
             return withTag("notjpeg.mp3",
                            Id3Tag(3,
                                   Id3Text(3, "TIT2", "Typed")
                                       + Id3PictureAs(3, "image/jpeg", 3, 0, NoDescription, "no image here")));
         },
         {"title=Typed"},
         {},
         "cover picture was left out: it is damaged or cut short"},
        // Picture blocks TagLib cannot read: one whose picture runs past its end, one not in base64.
        {"FLAC picture block cut short",
         [&] {
             // ffmpeg makes a one-second FLAC, into which the picture block is then inserted.
             const QByteArray flac
                 = ReadBytes(ffmpeg({"-f", "lavfi", "-i", "sine=d=1", "-c:a", "flac", path("plain.flac")}));
             // The FLAC picture block holds type 3, the MIME type after its length, an empty
             // description, and 16 zero bytes where width, height, depth and colour count go. Its
             // data length then claims 100 bytes more than the picture that follows.
             const QByteArray block = Big32(3) + Big32(10) + "image/jpeg" + Big32(0) + QByteArray(16, '\0')
                 + Big32(quint32(front.size()) + 100) + front;
             // Put after the marker and STREAMINFO (4 + 4 + 34 bytes), which is not the last block.
             const QByteArray header = char(6) + Big32(quint32(block.size())).mid(1);
             // The rest of the FLAC follows the new block unchanged.
             EXPECT_TRUE(WriteBytes(path("cut.flac"), flac.left(42) + header + block + flac.mid(42)));
             return path("cut.flac");
         },
         {},
         {},
         "cover picture was left out: it is damaged or cut short"},
        {"Ogg picture comment that is not base64",
         [&] {
             // The picture comment's value cannot be read as base64.
             return ffmpeg({"-f", "lavfi", "-i", "sine=d=1", "-c:a", "libvorbis", "-metadata",
                            "METADATA_BLOCK_PICTURE=!!notbase64!!", path("nob64.ogg")});
         },
         {},
         {},
         "cover picture was left out: it is damaged or cut short"},
        {"APEv2 front cover item",
         [&] {
             // After the audio comes the APE tag and then an ID3v1 tag. The item's value is the
             // 10-byte file name with its terminating zero, then the JPEG, and flag 2 marks the
             // item binary. The expected title comes from the ID3v1 tag.
             return withTag("apecover.mp3", {},
                            ApeTag({{"Cover Art (Front)", QByteArray("front.jpg", 10) + front}}, 2)
                                + Id3v1Tag("V1", "", 1));
         },
         {"title=V1"},
         front,
         ""},
    });
}

} // namespace
