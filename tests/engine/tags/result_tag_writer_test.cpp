// SPDX-License-Identifier: GPL-3.0-or-later
// Tags written into a result: ID3v2 in a raw AAC file (text only, every value of a field, and the
// same AAC frames as a result without it), items in an .m4a, and the ReplayGain rewrite after a
// run, none of which moves the audio.
#include "carried_tags.h"
#include "result_probes.h"
#include "tag_bytes.h"

#include "engine/bitstream/id3v2_tag_length.h"
#include "engine/tags/replaygain_tags.h"
#include "support/media_helpers.h"

#include <gtest/gtest.h>

namespace {

TEST_F(CarriedTags, Id3InRawAacHoldsTextOnlyAndTheSamePackets)
{
    const QByteArray cover = picture("noise.jpg", "nullsrc=s=256x256,geq=random(1)*255:128:128");
    ASSERT_GE(cover.size(), 40 * 1024);
    const QString source = path("covered.mp3");
    ASSERT_TRUE(WriteBytes(source,
                           Id3Tag(4,
                                  Id3Text(4, "TIT2", "Title", 3) + Id3Text(4, "TPE1", "Artist", 3)
                                      + Id3Frame(4, "COMM", QByteArray("\3eng\0Said", 9))
                                      + Id3Txxx(4, "REPLAYGAIN_TRACK_GAIN", "-1.00 dB") + Id3Picture(4, 3, cover))
                               + ReadBytes(mp3("plain.mp3", 44100, 2, 52001))));

    engine::ConversionRequest plain;
    plain.source = Path(source);
    plain.destination = Path(path("plain.aac"));
    ASSERT_TRUE(engine::Convert(plain).converted());
    const engine::ConversionResult tagged = convert(source, path("tagged.aac"), engine::OutputFormat::Adts);
    ASSERT_TRUE(tagged.converted()) << tagged.reason;

    const QByteArray withTag = ReadBytes(path("tagged.aac"));
    ASSERT_TRUE(withTag.startsWith(QByteArray("ID3\x04", 4)));
    const auto tagSize
        = qsizetype(engine::Id3v2TagLength(reinterpret_cast<const unsigned char *>(withTag.constData())));
    EXPECT_LT(tagSize, 1024); // no picture in it, and said so
    EXPECT_NE(tagged.warning.find("its cover picture was left out: a raw AAC file holds none"), std::string::npos)
        << tagged.warning;
    EXPECT_EQ(withTag.mid(tagSize), ReadBytes(path("plain.aac"))); // the same AAC frames, byte for byte
    EXPECT_EQ(Codecs(path("tagged.aac")), "aac");
    const QStringList tags = FormatTags(path("tagged.aac"));
    for (const char *tag : {"title=Title", "artist=Artist", "comment=Said", "REPLAYGAIN_TRACK_GAIN=-1.00 dB"})
        EXPECT_TRUE(tags.contains(tag)) << tag << " not in " << tags.join(", ").toStdString();
}

// Tags written after the muxer (an .m4a's items grow the moov behind the audio) and the
// ReplayGain rewrite after a run (which replaces the value carried from the source) move no
// audio: the packets, the edit list and the decode are those of a result without tags.
TEST_F(CarriedTags, TagsWrittenIntoAResultMoveNoAudio)
{
    const QByteArray cover = picture("noise.jpg", "nullsrc=s=256x256,geq=random(1)*255:128:128");
    ASSERT_GE(cover.size(), 40 * 1024);
    QByteArray frames = Id3Text(4, "TIT2", "Title", 3) + Id3Txxx(4, "REPLAYGAIN_TRACK_GAIN", "+9.99 dB")
        + Id3Picture(4, 3, cover) + Id3Txxx(4, "QuodLibet::rating", "0.8");
    for (int i = 0; i < 60; ++i)
        frames += Id3Txxx(4, "FIELD " + QByteArray::number(i), QByteArray(100, char('a' + i % 26)));
    const QString source = path("many.mp3");
    ASSERT_TRUE(WriteBytes(source, Id3Tag(4, frames) + ReadBytes(mp3("plain.mp3", 44100, 2, 70001))));
    const QString lastField = QStringLiteral("field 59=") + QString(100, QChar('a' + 59 % 26));
    // Compared in lower case: ID3v2 names ReplayGain's TXXX frames in capitals.
    const auto lowerTags = [](const QString &file) {
        QStringList tags = FormatTags(file);
        for (QString &tag : tags)
            tag = tag.toLower();
        return tags;
    };

    const struct
    {
        const char *extension;
        engine::OutputFormat format;
    } cases[] = {{"m4a", engine::OutputFormat::Mp4}, {"aac", engine::OutputFormat::Adts}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.extension);
        const QString plain = path(QStringLiteral("plain.%1").arg(c.extension));
        const QString tagged = path(QStringLiteral("tagged.%1").arg(c.extension));
        engine::ConversionRequest untagged;
        untagged.source = Path(source);
        untagged.destination = Path(plain);
        untagged.format = c.format;
        ASSERT_TRUE(engine::Convert(untagged).converted());
        const engine::ConversionResult result = convert(source, tagged, c.format);
        ASSERT_TRUE(result.converted()) << result.reason;

        const auto expectSameAudio = [&] {
            EXPECT_EQ(AudioPackets(tagged), AudioPackets(plain));
            EXPECT_EQ(Decoded(tagged), Decoded(plain));
            if (c.format == engine::OutputFormat::Mp4) {
                EXPECT_EQ(DeclaredSpan(tagged), DeclaredSpan(plain));
                EXPECT_EQ(CoverBytes(tagged), cover);
            }
        };
        expectSameAudio();
        QStringList tags = lowerTags(tagged);
        EXPECT_TRUE(tags.contains(lastField)) << tags.join(", ").toStdString();
        EXPECT_TRUE(tags.contains("replaygain_track_gain=+9.99 db")) << tags.join(", ").toStdString();

        engine::AddTagsToResult(Path(tagged), c.format,
                                {{"replaygain_track_gain", {"-3.00 dB"}}, {"replaygain_track_peak", {"0.500000"}}});
        expectSameAudio();
        tags = lowerTags(tagged);
        for (const QString &tag :
             {QStringLiteral("title=title"), QStringLiteral("replaygain_track_gain=-3.00 db"),
              QStringLiteral("replaygain_track_peak=0.500000"), QStringLiteral("quodlibet::rating=0.8"), lastField})
            EXPECT_TRUE(tags.contains(tag)) << tag.toStdString() << " not in " << tags.join(", ").toStdString();
        EXPECT_FALSE(tags.contains("replaygain_track_gain=+9.99 db")) << tags.join(", ").toStdString();
    }
}

// ID3v2.4 holds a list of values in one frame; the raw AAC's tag keeps each of them.
TEST_F(CarriedTags, Id3InRawAacKeepsEveryValueOfAField)
{
    const QString source = path("multi.mp3");
    ASSERT_TRUE(WriteBytes(source,
                           Id3Tag(4,
                                  Id3Text(4, "TPE1", QByteArray("One\0Two", 7), 3)
                                      + Id3Frame(4, "TXXX", QByteArray("\3MOOD\0Calm\0Warm", 15)))
                               + ReadBytes(mp3("plain.mp3", 44100, 2, 30011))));
    const engine::ConversionResult result = convert(source, path("multi.aac"), engine::OutputFormat::Adts);
    ASSERT_TRUE(result.converted()) << result.reason;
    const QByteArray aac = ReadBytes(path("multi.aac"));
    EXPECT_TRUE(aac.contains(QByteArray("TPE1", 4) + QByteArray("\0\0\0\x08\0\0\3One\0Two", 14)));
    EXPECT_TRUE(aac.contains(QByteArray("\3MOOD\0Calm\0Warm", 15)));
    const QStringList tags = FormatTags(path("multi.aac"));
    EXPECT_TRUE(tags.contains(QStringLiteral("artist=One"))) << tags.join(", ").toStdString();
}

} // namespace
