// SPDX-License-Identifier: GPL-3.0-or-later
// What reaches a result from a source's tags and length, over sources made the way other programs
// make them: lame and ffmpeg, and tags written byte by byte (ID3v2.2/2.3/2.4, ID3v1, APEv2, RIFF
// INFO) where a tool would not write the case.
#include "support/media_helpers.h"

#include "engine/bitstream/id3v2_tag_length.h"
#include "engine/conversion.h"
#include "engine/tags/replaygain_tags.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

std::filesystem::path Path(const QString &file)
{
    return std::filesystem::path(QFile::encodeName(file).toStdString());
}

QByteArray Big32(quint32 value, bool syncSafe = false)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[3 - i] = char(syncSafe ? (value >> (7 * i)) & 0x7F : (value >> (8 * i)) & 0xFF);
    return bytes;
}

QByteArray Little32(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((value >> (8 * i)) & 0xFF);
    return bytes;
}

// One ID3v2 frame of `version` (2, 3 or 4): three-letter IDs and sizes in ID3v2.2.
QByteArray Id3Frame(int version, const char *id, const QByteArray &body)
{
    if (version == 2)
        return QByteArray(id, 3) + Big32(quint32(body.size())).mid(1) + body;
    return QByteArray(id, 4) + Big32(quint32(body.size()), version == 4) + QByteArray(2, '\0') + body;
}

QByteArray Id3Tag(int version, const QByteArray &frames)
{
    return QByteArray("ID3", 3) + char(version) + QByteArray(2, '\0') + Big32(quint32(frames.size()), true) + frames;
}

// An ID3v2.3 frame compressed with zlib: its flags say so, and its body is the uncompressed size
// (four bytes, most significant first) then the zlib stream, which is what qCompress gives.
QByteArray Id3CompressedFrame(const char *id, const QByteArray &body)
{
    const QByteArray compressed = qCompress(body);
    return QByteArray(id, 4) + Big32(quint32(compressed.size())) + QByteArray("\0\x80", 2) + compressed;
}

// `file` (a RIFF WAV, little-endian, or an AIFF, big-endian) with one more chunk at its end and
// its outer size grown to match.
QByteArray WithChunk(QByteArray file, const char *id, QByteArray body, bool bigEndian)
{
    const auto size = [&](quint32 value) {
        QByteArray bytes = Little32(value);
        if (bigEndian)
            std::reverse(bytes.begin(), bytes.end());
        return bytes;
    };
    const quint32 bodySize = quint32(body.size());
    if (body.size() % 2)
        body += '\0';
    file += QByteArray(id, 4) + size(bodySize) + body;
    file.replace(4, 4, size(quint32(file.size() - 8)));
    return file;
}

// `frames` unsynchronised: a 0x00 after each 0xFF that a 0x00 or 0b111xxxxx follows, or that ends them.
QByteArray Unsynchronised(const QByteArray &frames)
{
    QByteArray out;
    for (int i = 0; i < frames.size(); ++i) {
        out += frames[i];
        const bool last = i + 1 == frames.size();
        if (quint8(frames[i]) == 0xFF && (last || frames[i + 1] == '\0' || (quint8(frames[i + 1]) & 0xE0) == 0xE0))
            out += '\0';
    }
    return out;
}

// A text frame in Latin-1 (encoding 0) or UTF-8 (3).
QByteArray Id3Text(int version, const char *id, const QByteArray &text, char encoding = 0)
{
    return Id3Frame(version, id, encoding + text);
}

QByteArray Id3Txxx(int version, const QByteArray &description, const QByteArray &value)
{
    return Id3Frame(version, version == 2 ? "TXX" : "TXXX", '\0' + description + '\0' + value);
}

// An attached JPEG of ID3 picture type `type` (3: front cover, 4: back cover).
QByteArray Id3Picture(int version, char type, const QByteArray &jpeg)
{
    if (version == 2)
        return Id3Frame(2, "PIC", QByteArray("\0JPG", 4) + type + QByteArray("\0", 1) + jpeg);
    return Id3Frame(version, "APIC", QByteArray("\0image/jpeg\0", 12) + type + QByteArray("\0", 1) + jpeg);
}

// An attached picture as other taggers write it: `format` a MIME type (a v2.2 PIC's three
// letters), and the encoding and description (with their terminator) as given.
QByteArray Id3PictureAs(int version, const QByteArray &format, char type, char encoding, const QByteArray &description,
                        const QByteArray &image)
{
    const QByteArray head = version == 2 ? format.left(3) : format + '\0';
    return Id3Frame(version, version == 2 ? "PIC" : "APIC", encoding + head + type + description + image);
}

// `text` in UTF-16 without a byte-order mark: little-endian as Windows taggers write it, or big-endian.
QByteArray Utf16(QStringView text, bool bigEndian = false)
{
    QByteArray bytes;
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

const QByteArray Utf16End(2, '\0');
const QByteArray NoDescription(1, '\0'); // in Latin-1

// A 128-byte ID3v1.1 tag with its text as given (Latin-1 bytes).
QByteArray Id3v1Tag(const QByteArray &title, const QByteArray &artist, char track)
{
    QByteArray tag("TAG", 3);
    for (const QByteArray &field : {title, artist, QByteArray("Album"), QByteArray()})
        tag += field.leftJustified(30, '\0', true);
    tag.truncate(93);
    tag += QByteArray("1999").leftJustified(4, '\0') + QByteArray(28, '\0') + '\0' + track + char(8);
    return tag;
}

// An APEv2 tag with a header and a footer, as taggers such as python3-mutagen write it; its items
// are text, or binary (a cover) with `itemFlags` 2.
QByteArray ApeTag(const QList<QPair<QByteArray, QByteArray>> &items, quint32 itemFlags = 0)
{
    QByteArray body;
    for (const auto &[key, value] : items)
        body += Little32(quint32(value.size())) + Little32(itemFlags) + key + '\0' + value;
    const auto frame = [&](quint32 flags) {
        return QByteArray("APETAGEX", 8) + Little32(2000) + Little32(quint32(body.size() + 32))
            + Little32(quint32(items.size())) + Little32(flags) + QByteArray(8, '\0');
    };
    return frame(0xA0000000) + body + frame(0x80000000);
}

// A WAV file with a RIFF LIST INFO chunk holding `title` and `artist` as given.
QByteArray WavWithInfo(const QByteArray &wav, const QByteArray &title, const QByteArray &artist)
{
    const auto chunk = [](const char *id, QByteArray text) {
        text += '\0';
        if (text.size() % 2)
            text += '\0';
        return QByteArray(id, 4) + Little32(quint32(text.size())) + text;
    };
    const QByteArray info = "INFO" + chunk("INAM", title) + chunk("IART", artist);
    QByteArray out = wav + "LIST" + Little32(quint32(info.size())) + info;
    out.replace(4, 4, Little32(quint32(out.size() - 8)));
    return out;
}

// The AAC packets of a file's audio stream, as its container holds them, one after another.
QByteArray AudioPackets(const QString &file)
{
    const ProcessResult run
        = RunProcess(QStringLiteral("ffmpeg"),
                     {"-nostdin", "-v", "error", "-i", file, "-map", "0:a", "-c", "copy", "-f", "data", "-"});
    EXPECT_EQ(run.exitCode, 0) << run.standardError.constData();
    return run.standardOutput;
}

// What FFmpeg decodes from a file, as 16-bit samples.
QByteArray Decoded(const QString &file)
{
    const ProcessResult run = RunProcess(QStringLiteral("ffmpeg"),
                                         {"-nostdin", "-v", "error", "-i", file, "-map", "0:a", "-f", "s16le", "-"});
    EXPECT_EQ(run.exitCode, 0) << run.standardError.constData();
    return run.standardOutput;
}

// The audio stream's declared length and where it starts, as the edit list gives them.
QString DeclaredSpan(const QString &file)
{
    const ProcessResult run
        = RunProcess(QStringLiteral("ffprobe"),
                     {"-v", "error", "-select_streams", "a:0", "-show_entries",
                      "stream=time_base,start_pts,duration_ts,nb_frames", "-of", "default=nw=1", file});
    return QString::fromUtf8(run.standardOutput).trimmed();
}

// What ffprobe reads from a file: its format tags, each as "key=value".
QStringList FormatTags(const QString &file)
{
    const ProcessResult run = RunProcess(QStringLiteral("ffprobe"),
                                         {"-v", "error", "-show_entries", "format_tags", "-of", "default=nw=1", file});
    EXPECT_EQ(run.exitCode, 0) << run.standardError.constData();
    QStringList tags;
    for (const QString &line : QString::fromUtf8(run.standardOutput).split('\n', Qt::SkipEmptyParts))
        tags << line.mid(QStringLiteral("TAG:").size());
    return tags;
}

// The streams of a file as ffprobe names their codecs, e.g. "aac,mjpeg".
QString Codecs(const QString &file)
{
    const ProcessResult run = RunProcess(QStringLiteral("ffprobe"),
                                         {"-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", file});
    return QString::fromUtf8(run.standardOutput).trimmed().replace('\n', ',');
}

// The attached picture of a file, as its bytes; empty when it has none.
QByteArray CoverBytes(const QString &file)
{
    const QString scratch = file + ".cover";
    RunProcess(QStringLiteral("ffmpeg"),
               {"-nostdin", "-v", "error", "-y", "-i", file, "-map", "0:v?", "-c", "copy", "-f", "image2", "-update",
                "1", scratch});
    return QFile::exists(scratch) ? ReadBytes(scratch) : QByteArray();
}

class CarriedTags : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

    QString path(const QString &name) const { return folder_.filePath(name); }

    // Runs ffmpeg with `arguments` after "-nostdin -v error -y"; the output file is the last one.
    QString ffmpeg(const QStringList &arguments)
    {
        const ProcessResult run
            = RunProcess(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-v", "error", "-y"} + arguments);
        EXPECT_EQ(run.exitCode, 0) << run.standardError.constData();
        return arguments.last();
    }

    // An MP3 without tags from a chirp of `samples` samples per channel.
    QString mp3(const QString &name, int rate, int channels, int samples, const QStringList &lameArguments = {})
    {
        const QString wav
            = ffmpeg({"-f", "lavfi", "-i", QStringLiteral("aevalsrc=0.6*sin(2*PI*(150+900*t)*t):s=%1").arg(rate), "-ac",
                      QString::number(channels), "-af", QStringLiteral("atrim=end_sample=%1").arg(samples),
                      path(name + ".wav")});
        EXPECT_TRUE(EncodeMp3(wav, path(name), lameArguments));
        return path(name);
    }

    // A picture from lavfi `source`, of the kind its name's extension gives; noise makes it large.
    QByteArray picture(const QString &name, const QString &source)
    {
        return ReadBytes(ffmpeg({"-f", "lavfi", "-i", source, "-frames:v", "1", "-q:v", "2", path(name)}));
    }

    engine::ConversionResult convert(const QString &source, const QString &result, engine::OutputFormat format)
    {
        engine::ConversionRequest request;
        request.source = Path(source);
        request.destination = Path(result);
        request.format = format;
        request.tags = true;
        return engine::Convert(request);
    }

    QTemporaryDir folder_;
};

TEST_F(CarriedTags, M4aDeclaresTheSamplesFfmpegDecodesFromTheSource)
{
    const struct
    {
        const char *name;
        int rate;
        int channels;
        int samples; // none a whole millisecond
        QStringList lame; // "-t": no LAME/Xing header, so the decoder keeps the encoder's delay
        const char *codec; // made by ffmpeg instead of lame
        bool gapless; // FFmpeg decodes exactly the samples the source was made from
    } cases[] = {
        // At 8 kHz mono lame's frames are too small for its header: whole frames are decoded.
        {"8k mono", 8000, 1, 23457, {}, nullptr, false},
        {"22k stereo", 22050, 2, 33337, {}, nullptr, true},
        {"44k stereo", 44100, 2, 81061, {}, nullptr, true},
        {"48k mono", 48000, 1, 100003, {}, nullptr, true},
        {"44k no LAME tag", 44100, 2, 60013, {"-t"}, nullptr, false},
        {"22k mono no LAME tag", 22050, 1, 30011, {"-t"}, nullptr, false},
        {"48k MP2", 48000, 2, 50001, {}, "mp2", false},
        {"44k FLAC", 44100, 1, 70001, {}, "flac", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString source = mp3(QStringLiteral("%1.mp3").arg(c.name), c.rate, c.channels, c.samples, c.lame);
        if (c.codec)
            source
                = ffmpeg({"-i", source + ".wav", "-c:a", c.codec, path(QStringLiteral("%1.%2").arg(c.name, c.codec))});
        const QString m4a = path(QStringLiteral("%1.m4a").arg(c.name));
        const engine::ConversionResult result = convert(source, m4a, engine::OutputFormat::Mp4);
        ASSERT_TRUE(result.converted()) << result.reason;
        const qint64 decoded = FfmpegDecodedFrames(source);
        ASSERT_GT(decoded, 0);
        if (c.gapless) {
            EXPECT_EQ(decoded, c.samples);
        } else {
            EXPECT_GT(decoded, c.samples);
        }
        const ProcessResult probe = RunProcess(QStringLiteral("ffprobe"),
                                               {"-v", "error", "-select_streams", "a:0", "-show_entries",
                                                "stream=duration_ts,time_base", "-of", "compact=p=0:nk=0", m4a});
        EXPECT_EQ(QString::fromUtf8(probe.standardOutput).trimmed(),
                  QStringLiteral("time_base=1/%1|duration_ts=%2").arg(c.rate).arg(decoded));
    }
}

// Taggers keep covers in APEv2 tags as binary items, whose bytes the MP3 reader would take for audio.
TEST_F(CarriedTags, AnApeTagAfterTheAudioIsNeverDecoded)
{
    constexpr int Samples = 81061;
    const QByteArray audio = ReadBytes(mp3("song.mp3", 44100, 2, Samples));
    const QByteArray cover = picture("cover art.jpg", "testsrc=s=64x48");
    // Whole MPEG frames of another sound, and the same cut short and out of step.
    const QByteArray frames = ReadBytes(mp3("other.mp3", 44100, 2, 11025, {"-t"}));
    ASSERT_FALSE(audio.isEmpty());
    ASSERT_FALSE(frames.isEmpty());
    const struct
    {
        const char *name;
        QByteArray item;
    } cases[] = {
        {"a cover", QByteArray("cover.jpg", 10) + cover},
        {"whole frames", frames},
        {"frames cut short", "x" + frames.left(frames.size() - 100)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = path(QStringLiteral("%1.mp3").arg(c.name));
        ASSERT_TRUE(WriteBytes(source, audio + ApeTag({{"Cover Art (Front)", c.item}}, 2) + Id3v1Tag("V1", "", 1)));
        const QString m4a = source + ".m4a";
        const engine::ConversionResult result = convert(source, m4a, engine::OutputFormat::Mp4);
        ASSERT_TRUE(result.converted()) << result.reason;
        const ProcessResult probe = RunProcess(
            QStringLiteral("ffprobe"),
            {"-v", "error", "-select_streams", "a:0", "-show_entries", "stream=duration_ts", "-of", "csv=p=0", m4a});
        EXPECT_EQ(QString::fromUtf8(probe.standardOutput).trimmed(), QString::number(Samples));
        EXPECT_TRUE(FormatTags(m4a).contains(QStringLiteral("title=V1")));
    }
}

TEST_F(CarriedTags, TagsAndCoverReachTheResultFromEveryFormat)
{
    // Not named as album art (cover, folder, front, album), which a source without a picture would take.
    const QByteArray back = picture("back.jpg", "color=c=red:s=32x24");
    const QByteArray front = picture("front picture.jpg", "testsrc=s=48x40");
    const QByteArray webp = picture("front.webp", "testsrc=s=40x30");
    const QByteArray gif = picture("front.gif", "testsrc=s=40x30");
    ASSERT_FALSE(back.isEmpty());
    ASSERT_FALSE(front.isEmpty());
    ASSERT_TRUE(webp.startsWith("RIFF") && webp.mid(8, 4) == "WEBP");
    ASSERT_TRUE(gif.startsWith("GIF8"));
    const QString plainMp3 = mp3("plain.mp3", 44100, 2, 44123);
    const QByteArray audio = ReadBytes(plainMp3);
    const auto withTag = [&](const QString &name, const QByteArray &before, const QByteArray &after = {}) {
        EXPECT_TRUE(WriteBytes(path(name), before + audio + after));
        return path(name);
    };
    const auto coverPair = [&](int version) {
        return Id3Tag(version,
                      Id3Text(version, version == 2 ? "TT2" : "TIT2", "Pair") + Id3Picture(version, 4, back)
                          + Id3Picture(version, 3, front));
    };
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
    const auto lavfiSource = [&](const QString &name, const QStringList &codec) {
        return ffmpeg(QStringList{"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*(300+500*t)*t):s=48000:d=1.2"} + codec
                      + vorbisComments + QStringList{path(name)});
    };

    const struct
    {
        const char *name;
        std::function<QString()> source;
        QStringList tags; // each must be among ffprobe's format tags
        QByteArray cover; // the cover's bytes, or empty for none
        const char *warning; // part of the result's warning, or "" for none
    } cases[] = {
        {"ID3v2.2 back then front, TPA and TCM",
         [&] {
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
        {"ID3v1 Latin-1",
         [&] { return withTag("v1.mp3", {}, Id3v1Tag("Caf\xe9", "Bj\xf6rk", 7)); },
         {"title=Café", "artist=Björk", "album=Album", "date=1999", "track=7", "genre=Jazz"},
         {},
         ""},
        // ID3v1 fills in only what the APEv2 tag lacks.
        {"APEv2 and ID3v1 after the audio",
         [&] {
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
        {"ID3v2.4 UTF-8 frame with invalid bytes",
         [&] { return withTag("bad.mp3", Id3Tag(4, Id3Text(4, "TIT2", "ok\xff\xfe", 3))); },
         {"title=ok\uFFFD\uFFFD"},
         {},
         "not valid text"},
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
        {"ID3v2.3 JPEG cover with a UTF-16 description without a byte-order mark",
         [&] {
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
             return withTag("cut.mp3",
                            Id3Tag(3, Id3Text(3, "TIT2", "Cut") + Id3Picture(3, 3, front.left(front.size() / 2))));
         },
         {"title=Cut"},
         {},
         "cover picture was left out"},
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
        // ID3v1 gives way to ID3v2 field by field, as it does to APEv2.
        {"ID3v2 and ID3v1: ID3v1 fills in what ID3v2 lacks",
         [&] { return withTag("v2v1.mp3", Id3Tag(3, Id3Text(3, "TIT2", "Two")), Id3v1Tag("One", "V1 Artist", 2)); },
         {"title=Two", "artist=V1 Artist", "album=Album", "track=2"},
         {},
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
        {"ID3v2.3 tag in a WAV id3 chunk whose first frame has no bytes",
         [&] {
             const QByteArray tag
                 = Id3Tag(3, Id3Frame(3, "TCOM", {}) + Id3Text(3, "TIT2", "Chunk") + Id3Picture(3, 3, front));
             EXPECT_TRUE(
                 WriteBytes(path("empty frame.wav"), WithChunk(SineWavBytes({44100, 2, 1.0}), "id3 ", tag, false)));
             return path("empty frame.wav");
         },
         {"title=Chunk"},
         front,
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
        {"APEv2 front cover item",
         [&] {
             return withTag("apecover.mp3", {},
                            ApeTag({{"Cover Art (Front)", QByteArray("front.jpg", 10) + front}}, 2)
                                + Id3v1Tag("V1", "", 1));
         },
         {"title=V1"},
         front,
         ""},
        {"ID3v2.3 tag in an AIFF ID3 chunk",
         [&] {
             const QString aiff = ffmpeg({"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*(300+500*t)*t):s=44100:d=1.1",
                                          "-c:a", "pcm_s16be", path("plain.aiff")});
             const QByteArray tag
                 = Id3Tag(3, Id3Text(3, "TIT2", "Aiff") + Id3Text(3, "TPE1", "Bj\xf6rk") + Id3Picture(3, 3, front));
             EXPECT_TRUE(WriteBytes(path("id3.aiff"), WithChunk(ReadBytes(aiff), "ID3 ", tag, true)));
             return path("id3.aiff");
         },
         {"title=Aiff", "artist=Björk"},
         front,
         ""},
        {"AIFF text chunks",
         [&] {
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
             EXPECT_TRUE(WriteBytes(path("bad source.m4a"), ReadBytes(m4a).replace("QQQQ", "o\xffk!")));
             return path("bad source.m4a");
         },
         {"title=o\uFFFDk!"},
         {},
         "not valid text"},
        {"RIFF INFO in Latin-1",
         [&] {
             EXPECT_TRUE(
                 WriteBytes(path("info.wav"), WavWithInfo(SineWavBytes({44100, 2, 1.0}), "Caf\xe9", "Bj\xf6rk")));
             return path("info.wav");
         },
         {"title=Café", "artist=Björk"},
         {},
         ""},
        {"Ogg Vorbis comments",
         [&] {
             return lavfiSource("vorbis.ogg", {"-c:a", "libvorbis"});
         },
         vorbisExpected,
         {},
         ""},
        {"Opus comments",
         [&] {
             return lavfiSource("opus.opus", {"-c:a", "libopus"});
         },
         vorbisExpected,
         {},
         ""},
        {"FLAC comments",
         [&] {
             return lavfiSource("flac.flac", {"-c:a", "flac"});
         },
         vorbisExpected,
         {},
         ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = c.source();
        const QString m4a = source + ".m4a";
        const engine::ConversionResult result = convert(source, m4a, engine::OutputFormat::Mp4);
        ASSERT_TRUE(result.converted()) << result.reason;
        if (*c.warning)
            EXPECT_NE(result.warning.find(c.warning), std::string::npos) << result.warning;
        else
            EXPECT_EQ(result.warning, "");
        const QStringList tags = FormatTags(m4a);
        for (const QString &tag : c.tags)
            EXPECT_TRUE(tags.contains(tag)) << tag.toStdString() << " not in " << tags.join(", ").toStdString();
        EXPECT_EQ(CoverBytes(m4a), c.cover);
    }
}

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
