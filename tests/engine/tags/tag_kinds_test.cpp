// SPDX-License-Identifier: GPL-3.0-or-later
// The tags of every other kind reaching an .m4a: ID3v1 and APEv2 after an MP3's audio, each
// filling in only what the tag before it lacks; ID3v2 in WAV and AIFF chunks, AIFF text chunks,
// RIFF INFO, FLAC, Ogg Vorbis and Opus comments, and MP4 items, with text that is not valid UTF-8
// mended and said so.
#include "carried_tags.h"
#include "tag_bytes.h"

#include "support/media_helpers.h"

#include <gtest/gtest.h>

namespace {

// Each case builds an MP3 whose second argument to withTag is the tag before the audio (empty here
// but in the last case) and whose third is what follows the audio. Id3v1Tag supplies album, year
// and genre on its own, which is why album=Album, date=1999 and genre=Jazz appear though only
// title, artist and track are passed.
TEST_F(CarriedTags, TagsAfterTheAudioFillInWhatTheTagBeforeThemLacks)
{
    // An entry holds a name, a function that makes the source and returns its path, the tags the
    // result must hold, the cover bytes it must hold (empty for none) and text the warning must
    // carry (empty for none).
    expectCarried({
        {"ID3v1 Latin-1",
         [&] { return withTag("v1.mp3", {}, Id3v1Tag("Caf\xe9", "Bj\xf6rk", 7)); },
         {"title=Café", "artist=Björk", "album=Album", "date=1999", "track=7", "genre=Jazz"},
         {},
         ""},
        // ID3v1.0: a 30-byte comment and no track; writers pad with spaces.
        {"ID3v1.0 padded with spaces",
         [&] {
             // An ID3v1 tag starts with the three bytes TAG and is 128 bytes long: 3 + 3 × 30 + 4
             // + 30 + 1.
             QByteArray tag("TAG");
             // Title, artist and album, each exactly 30 bytes after space padding.
             for (const char *field : {"Padded", "Spaces", "Album"})
                 tag += QByteArray(field).leftJustified(30, ' ');
             // Year in 4 bytes, then a comment padded with spaces across all 30 bytes, so no zero
             // byte marks a track number and none is expected; the trailing spaces are gone from
             // comment=hello. The last byte is the genre index, which the expected list gives as
             // Jazz.
             tag += QByteArray("1999") + QByteArray("hello").leftJustified(30, ' ') + char(8);
             // An empty tag before the audio: only the ID3v1 tag after it carries fields.
             return withTag("v10.mp3", {}, tag);
         },
         {"title=Padded", "artist=Spaces", "album=Album", "date=1999", "comment=hello", "genre=Jazz"},
         {},
         ""},
        // ID3v1 fills in only what the APEv2 tag lacks.
        {"APEv2 and ID3v1 after the audio",
         [&] {
             // APEv2 wins wherever both tags hold a field: its title and 4/9 track beat the ID3v1
             // title V1 and track 4, and only album=Album comes from ID3v1. APEv2 text is UTF-8,
             // so the title arrives unchanged, and Album Artist comes out as album_artist.
             return withTag("ape.mp3", {},
                            ApeTag({{"Title", "Ape \xc3\xa9"},
                                    {"Album Artist", "AA"},
                                    {"Track", "4/9"},
                                    {"Genre", "Ambient"},
                                    {"REPLAYGAIN_ALBUM_GAIN", "-5.00 dB"}})
                                + Id3v1Tag("V1", "", 4));
         },
         {"title=Ape é", "album=Album", "album_artist=AA", "track=4/9", "genre=Ambient",
          "replaygain_album_gain=-5.00 dB"},
         {},
         ""},
        // ID3v1 gives way to ID3v2 field by field, as it does to APEv2.
        {"ID3v2 and ID3v1: ID3v1 fills in what ID3v2 lacks",
         [&] { return withTag("v2v1.mp3", Id3Tag(3, Id3Text(3, "TIT2", "Two")), Id3v1Tag("One", "V1 Artist", 2)); },
         {"title=Two", "artist=V1 Artist", "album=Album", "track=2"},
         {},
         ""},
    });
}

// Every case produces a different container, and each source must lead to the same named fields in
// the .m4a, with the cover wherever a picture frame was written.
TEST_F(CarriedTags, TagsReachTheResultFromEveryContainer)
{
    const QByteArray front = frontCover();
    // The cover cases compare bytes with front, so an empty cover would let them pass without
    // proving anything.
    ASSERT_FALSE(front.isEmpty());
    // These pairs are passed unchanged to ffmpeg for the Ogg Vorbis, Opus and FLAC sources below,
    // so all three must come out as vorbisExpected.
    const QStringList vorbisComments = {
        "-metadata", "TITLE=Titel Ω",
        "-metadata", "ARTIST=Björk",
        "-metadata", "ALBUMARTIST=Various",
        "-metadata", "TRACKNUMBER=3",
        "-metadata", "TRACKTOTAL=12",
        "-metadata", "DISCNUMBER=1",
        "-metadata", "DISCTOTAL=2",
        "-metadata", "DATE=2004",
        "-metadata", "GENRE=Folk",
        "-metadata", "COMPOSER=Composer",
        "-metadata", "COMMENT=Note",
        "-metadata", "REPLAYGAIN_TRACK_GAIN=-7.50 dB",
        "-metadata", "REPLAYGAIN_ALBUM_PEAK=0.990000",
        "-metadata", "MOOD=Calm",
    };
    // Number and total join into one field (TRACKNUMBER 3 and TRACKTOTAL 12 give track=3/12),
    // ALBUMARTIST becomes album_artist, and the known names come out in lower case while the
    // free-form MOOD keeps its capitals.
    const QStringList vorbisExpected = {"title=Titel Ω",
                                        "artist=Björk",
                                        "album_artist=Various",
                                        "track=3/12",
                                        "disc=1/2",
                                        "date=2004",
                                        "genre=Folk",
                                        "composer=Composer",
                                        "comment=Note",
                                        "replaygain_track_gain=-7.50 dB",
                                        "replaygain_album_peak=0.990000",
                                        "MOOD=Calm"};
    // Builds a 1.2 s sweep at 48 kHz, encodes it with the codec arguments given, writes the shared
    // comments, and returns the path that ffmpeg returns.
    const auto lavfiSource = [&](const QString &name, const QStringList &codec) {
        return ffmpeg(QStringList{"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*(300+500*t)*t):s=48000:d=1.2"} + codec
                      + vorbisComments + QStringList{path(name)});
    };

    expectCarried({
        {"ID3v2.3 tag in a WAV id3 chunk whose first frame has no bytes",
         [&] {
             // The empty TCOM frame comes first, so reading must carry on past it to reach the
             // title and the picture.
             const QByteArray tag
                 = Id3Tag(3, Id3Frame(3, "TCOM", {}) + Id3Text(3, "TIT2", "Chunk") + Id3Picture(3, 3, front));
             // A failed write is recorded without ending the lambda, which still returns the path
             // so the case goes on and fails on its own expectations.
             EXPECT_TRUE(
                 WriteBytes(path("empty frame.wav"), WithChunk(SineWavBytes({44100, 2, 1.0}), "id3 ", tag, false)));
             return path("empty frame.wav");
         },
         {"title=Chunk"},
         front,
         ""},
        {"ID3v2.3 tag in an AIFF ID3 chunk",
         [&] {
             // A plain 16-bit big-endian AIFF, to which the ID3 chunk is then added.
             const QString aiff = ffmpeg({"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*(300+500*t)*t):s=44100:d=1.1",
                                          "-c:a", "pcm_s16be", path("plain.aiff")});
             const QByteArray tag
                 = Id3Tag(3, Id3Text(3, "TIT2", "Aiff") + Id3Text(3, "TPE1", "Bj\xf6rk") + Id3Picture(3, 3, front));
             // AIFF names the chunk in capitals, unlike the lower-case id3 chunk in the WAV cases.
             EXPECT_TRUE(WriteBytes(path("id3.aiff"), WithChunk(ReadBytes(aiff), "ID3 ", tag, true)));
             return path("id3.aiff");
         },
         {"title=Aiff", "artist=Björk"},
         front,
         ""},
        {"AIFF text chunks",
         [&] {
             // ffmpeg writes these two fields into the AIFF's own text chunks, with no ID3 chunk.
             return ffmpeg({"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*(300+500*t)*t):s=44100:d=1.1", "-metadata",
                            "title=Named", "-metadata", "comment=Annotated", "-c:a", "pcm_s16be", path("text.aiff")});
         },
         {"title=Named", "comment=Annotated"},
         {},
         ""},
        // libavformat alone cut the cover short and lost the frames after it.
        {"ID3v2.3 tag unsynchronised as a whole in a WAV id3 chunk: the cover and a frame after it",
         [&] {
             QByteArray tag = Id3Tag(3, Unsynchronised(Id3Picture(3, 3, front) + Id3Text(3, "TPE1", "After")));
             // Byte 5 of an ID3v2 header holds the flags, and 0x80 is the flag telling readers
             // that the whole tag was unsynchronised.
             tag[5] = char(0x80);
             EXPECT_TRUE(WriteBytes(path("unsync.wav"), WithChunk(SineWavBytes({44100, 2, 1.0}), "id3 ", tag, false)));
             return path("unsync.wav");
         },
         {"artist=After"},
         front,
         ""},
        // TagLib leaves such a value out; libavformat's bytes of it are mended.
        {"FLAC Vorbis comment with bytes that are not valid UTF-8",
         [&] {
             const QString flac = ffmpeg({"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*(300+500*t)*t):s=44100:d=1.1",
                                          "-metadata", "TITLE=QQQQ", "-metadata", "ARTIST=Fine", path("plain.flac")});
             // The replacement is four bytes like QQQQ, so the comment's length fields still
             // match; the 0xFF byte cannot occur in valid UTF-8 and must come out as a replacement
             // character.
             EXPECT_TRUE(WriteBytes(path("bad.flac"), ReadBytes(flac).replace("QQQQ", "o\xffk!")));
             return path("bad.flac");
         },
         {"title=o\uFFFDk!", "artist=Fine"},
         {},
         "not valid text"},
        {"MP4 item with bytes that are not valid UTF-8",
         [&] {
             const QString m4a = ffmpeg({"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*(300+500*t)*t):s=44100:d=1.1",
                                         "-c:a", "aac", "-metadata", "title=QQQQ", path("plain source.m4a")});
             // As with the FLAC, an equal length keeps every MP4 box size correct.
             EXPECT_TRUE(WriteBytes(path("bad source.m4a"), ReadBytes(m4a).replace("QQQQ", "o\xffk!")));
             return path("bad source.m4a");
         },
         {"title=o\uFFFDk!"},
         {},
         "not valid text"},
        {"RIFF INFO in Latin-1",
         [&] {
             // RIFF INFO text in Latin-1 must come out as UTF-8.
             EXPECT_TRUE(
                 WriteBytes(path("info.wav"), WavWithInfo(SineWavBytes({44100, 2, 1.0}), "Caf\xe9", "Bj\xf6rk")));
             return path("info.wav");
         },
         {"title=Café", "artist=Björk"},
         {},
         ""},
        {"Ogg Vorbis comments",
         [&] {
             // Vorbis comments in an Ogg stream.
             return lavfiSource("vorbis.ogg", {"-c:a", "libvorbis"});
         },
         vorbisExpected,
         {},
         ""},
        {"Opus comments",
         [&] {
             // The same comments in an Opus stream.
             return lavfiSource("opus.opus", {"-c:a", "libopus"});
         },
         vorbisExpected,
         {},
         ""},
        {"FLAC comments",
         [&] {
             // The same comments in FLAC metadata.
             return lavfiSource("flac.flac", {"-c:a", "flac"});
         },
         vorbisExpected,
         {},
         ""},
    });
}

} // namespace
