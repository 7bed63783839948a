// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/tags/taglib_reading.h"

#include "engine/tags/id3v2_frames.h"
#include "engine/tags/id3v2_plain_tag.h"
#include "engine/tags/riff_chunks.h"
#include "engine/tags/tag_kinds.h"
#include "engine/tags/tag_streams.h"

#include <taglib/apefile.h>
#include <taglib/apefooter.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/flacfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mp4file.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/speexfile.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/tdebuglistener.h>
#include <taglib/trueaudiofile.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <cstdint>
#include <mutex>

namespace engine {

namespace {

// TagLib's notes on what it found damaged would go to standard error; the warnings say what matters.
class Silent : public TagLib::DebugListener
{
public:
    void printMessage(const TagLib::String &) override { }
};

void Prepare()
{
    static Silent silent;
    static std::once_flag once;
    std::call_once(once, [] { TagLib::setDebugListener(&silent); });
    ReadInfoTextAsUtf8OrLatin1();
}

constexpr const char *Damaged = "its ID3v2 tag is damaged and was skipped";
constexpr const char *Unreadable = "its ID3v2 tag could not be read and was skipped";

// Whether the file starts with an ID3v2 tag whose header cannot be right: a version other than
// 2.2 to 2.4, a size that is no 28-bit number, or a tag running past the end of the file.
bool StartsWithDamagedId3v2(TagLib::IOStream &stream)
{
    stream.seek(0);
    const TagLib::ByteVector head = stream.readBlock(TagLib::ID3v2::Header::size());
    if (!head.startsWith(TagLib::ID3v2::Header::fileIdentifier()))
        return false;
    const TagLib::ID3v2::Header header(head);
    // TagLib gives a size of 0 when one of its bytes is not a 7-bit byte.
    return head.size() < TagLib::ID3v2::Header::size() || header.majorVersion() < 2 || header.majorVersion() > 4
        || header.tagSize() == 0 || header.completeTagSize() > static_cast<unsigned long>(stream.length());
}

// The fields and pictures of an ID3v2 tag, from its bytes as a file holds them, made plain for
// TagLib first; whether it gave no frame though its first bytes are not padding.
ReadTag ReadId3v2Bytes(const TagLib::ByteVector &bytes, bool &mended, bool &nothingRead)
{
    const TagLib::ByteVector plain = PlainId3v2Tag(bytes);
    TagLib::ByteVectorStream stream(plain);
    TagOnlyFile file(&stream);
    const TagLib::ID3v2::Tag tag(&file, 0, TextKeepingFrameFactory());
    const unsigned headerSize = TagLib::ID3v2::Header::size();
    nothingRead = tag.frameList().isEmpty() && plain.size() > headerSize && plain[headerSize] != '\0';
    return ReadId3v2Tag(tag, mended);
}

// Reads the ID3v2 tag at the start of the file, unless its header is damaged; notes why it was not
// read. `tagLibsOwn` is the tag as TagLib found it, which is taken as it is when it lies further on
// (after bytes that are not audio).
void AddLeadingId3v2(TagLib::IOStream &stream, const TagLib::ID3v2::Tag *tagLibsOwn, TagsOfSource &found)
{
    if (StartsWithDamagedId3v2(stream)) {
        found.id3v2Problem = Damaged;
        return;
    }
    stream.seek(0);
    const TagLib::ByteVector head = stream.readBlock(TagLib::ID3v2::Header::size());
    if (!head.startsWith(TagLib::ID3v2::Header::fileIdentifier())) {
        if (tagLibsOwn)
            found.tags.push_back(ReadId3v2Tag(*tagLibsOwn, found.mended));
        return;
    }
    stream.seek(0);
    const TagLib::ByteVector bytes = stream.readBlock(TagLib::ID3v2::Header(head).completeTagSize());
    bool nothingRead = false;
    found.tags.push_back(ReadId3v2Bytes(bytes, found.mended, nothingRead));
    if (nothingRead)
        found.id3v2Problem = Unreadable;
}

// The ID3v2 tag in the first "ID3 " (or "id3 ") chunk of a WAV or AIFF file.
void AddChunkId3v2(RiffChunks &chunks, TagsOfSource &found)
{
    for (unsigned i = 0; i < chunks.count(); ++i) {
        if (chunks.name(i) == "ID3 " || chunks.name(i) == "id3 ") {
            bool nothingRead = false;
            found.tags.push_back(ReadId3v2Bytes(chunks.data(i), found.mended, nothingRead));
            return;
        }
    }
}

void AddInfo(RiffChunks &chunks, TagsOfSource &found)
{
    for (unsigned i = 0; i < chunks.count(); ++i) {
        if (chunks.name(i) != "LIST")
            continue;
        const TagLib::ByteVector data = chunks.data(i);
        if (data.startsWith("INFO")) {
            found.tags.push_back(ReadInfoTag(TagLib::RIFF::Info::Tag(data)));
            return;
        }
    }
}

ReadTag AlsoReadByLibavformat(ReadTag tag)
{
    tag.alsoReadByLibavformat = true;
    return tag;
}

template<typename File> void AddApeAndId3v1(File &file, TagsOfSource &found, bool apeReadByLibavformat)
{
    if (file.hasAPETag()) {
        ReadTag ape = ReadApeTag(*file.APETag());
        ape.alsoReadByLibavformat = apeReadByLibavformat;
        found.tags.push_back(std::move(ape));
    }
    if (file.hasID3v1Tag())
        found.tags.push_back(ReadId3v1Tag(*file.ID3v1Tag()));
}

// TagLib drops a picture block it cannot read without a trace; one stands in for each such
// block, so that the cover it may have been is said to be left out.
void AddUnreadPictures(ReadTag &tag, int declared, unsigned read)
{
    for (int i = static_cast<int>(read); i < declared; ++i) {
        TaggedPicture unread;
        unread.picture.unreadable = true;
        tag.pictures.push_back(std::move(unread));
    }
}

// The picture comments (METADATA_BLOCK_PICTURE, COVERART) in an Ogg Vorbis or Opus stream's
// comment packet, read or not; 0 for other streams.
int DeclaredOggPictures(TagLib::Ogg::File &file)
{
    const TagLib::ByteVector packet = file.packet(1);
    std::uint64_t at = packet.startsWith("\x03vorbis") ? 7 : packet.startsWith("OpusTags") ? 8 : 0;
    if (at == 0)
        return 0;
    const auto number = [&](std::uint64_t &value) {
        if (at + 4 > packet.size())
            return false;
        value = packet.toUInt(static_cast<unsigned>(at), false);
        at += 4;
        return true;
    };
    std::uint64_t length = 0, count = 0;
    if (!number(length) || (at += length) > packet.size() || !number(count))
        return 0;
    int pictures = 0;
    for (std::uint64_t i = 0; i < count && number(length) && at + length <= packet.size(); ++i, at += length) {
        const TagLib::String name
            = TagLib::String(packet.mid(static_cast<unsigned>(at), std::min<std::uint64_t>(length, 24))).upper();
        pictures += name.startsWith("METADATA_BLOCK_PICTURE=") || name.startsWith("COVERART=");
    }
    return pictures;
}

// The PICTURE blocks in a FLAC file's metadata, read or not.
int DeclaredFlacPictures(TagLib::IOStream &stream)
{
    stream.seek(0);
    const TagLib::ByteVector head = stream.readBlock(TagLib::ID3v2::Header::size());
    stream.seek(head.startsWith(TagLib::ID3v2::Header::fileIdentifier()) ? TagLib::ID3v2::Header(head).completeTagSize()
                                                                         : 0);
    if (stream.readBlock(4) != "fLaC")
        return 0;
    int pictures = 0;
    for (TagLib::ByteVector header = stream.readBlock(4); header.size() == 4; header = stream.readBlock(4)) {
        pictures += (header[0] & 0x7F) == 6;
        if (header[0] & 0x80) // the last block
            break;
        stream.seek(header.toUInt(1, 3, true), TagLib::IOStream::Current);
    }
    return pictures;
}

template<typename OggFile> std::optional<TagsOfSource> ReadOgg(TagLib::IOStream &stream)
{
    OggFile file(&stream, false);
    if (!file.isValid())
        return std::nullopt;
    TagsOfSource found;
    if (TagLib::Ogg::XiphComment *comment = file.tag()) {
        ReadTag read = ReadXiphComment(*comment);
        AddUnreadPictures(read, DeclaredOggPictures(file), comment->pictureList().size());
        found.tags.push_back(AlsoReadByLibavformat(std::move(read)));
    }
    return found;
}

std::optional<TagsOfSource> ReadMpeg(TagLib::IOStream &stream)
{
    TagLib::MPEG::File file(&stream, TextKeepingFrameFactory(), false);
    if (!file.isValid())
        return std::nullopt;
    TagsOfSource found;
    AddLeadingId3v2(stream, file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr, found);
    AddApeAndId3v1(file, found, false);
    return found;
}

std::optional<TagsOfSource> ReadFlac(TagLib::IOStream &stream)
{
    TagLib::FLAC::File file(&stream, TextKeepingFrameFactory(), false);
    if (!file.isValid())
        return std::nullopt;
    TagsOfSource found;
    ReadTag comment = file.hasXiphComment() ? ReadXiphComment(*file.xiphComment()) : ReadTag{};
    for (TaggedPicture &picture : ReadFlacPictures(file.pictureList()).pictures)
        comment.pictures.push_back(std::move(picture));
    AddUnreadPictures(comment, DeclaredFlacPictures(stream), file.pictureList().size());
    found.tags.push_back(AlsoReadByLibavformat(std::move(comment)));
    AddLeadingId3v2(stream, file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr, found);
    if (file.hasID3v1Tag())
        found.tags.push_back(ReadId3v1Tag(*file.ID3v1Tag()));
    return found;
}

std::optional<TagsOfSource> ReadRiff(TagLib::IOStream &stream, bool aiff)
{
    RiffChunks chunks(&stream, aiff);
    if (!chunks.isValid())
        return std::nullopt;
    TagsOfSource found;
    AddChunkId3v2(chunks, found);
    if (aiff)
        found.tags.push_back(ReadAiffTextChunks(chunks));
    else
        AddInfo(chunks, found);
    return found;
}

// A kind of one tag that libavformat reads too (MP4 items, ASF attributes), read by `read`.
template<typename File, typename Read> std::optional<TagsOfSource> ReadOneTag(TagLib::IOStream &stream, Read read)
{
    File file(&stream, false);
    if (!file.isValid() || !file.tag())
        return std::nullopt;
    TagsOfSource found;
    found.tags.push_back(AlsoReadByLibavformat(read(*file.tag())));
    return found;
}

template<typename File> std::optional<TagsOfSource> ReadApeTagged(TagLib::IOStream &stream)
{
    File file(&stream, false);
    if (!file.isValid())
        return std::nullopt;
    TagsOfSource found;
    AddApeAndId3v1(file, found, true);
    return found;
}

// TagLib's TTA reader knows ID3v2 and ID3v1 only, while writers (FFmpeg's among them) end a
// TTA file with an APEv2 tag: its footer is the last 32 bytes, or the 32 before an ID3v1 tag.
void AddTrailingApe(TagLib::File &file, bool id3v1, TagsOfSource &found)
{
    const long footer = file.length() - (id3v1 ? 128 : 0) - static_cast<long>(TagLib::APE::Footer::size());
    if (footer < 0)
        return;
    file.seek(footer);
    if (!file.readBlock(8).startsWith(TagLib::APE::Tag::fileIdentifier()))
        return;
    ReadTag ape = ReadApeTag(TagLib::APE::Tag(&file, footer));
    ape.alsoReadByLibavformat = true;
    found.tags.push_back(std::move(ape));
}

std::optional<TagsOfSource> ReadTrueAudio(TagLib::IOStream &stream)
{
    TagLib::TrueAudio::File file(&stream, TextKeepingFrameFactory(), false);
    if (!file.isValid())
        return std::nullopt;
    TagsOfSource found;
    AddLeadingId3v2(stream, file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr, found);
    AddTrailingApe(file, file.hasID3v1Tag(), found);
    if (file.hasID3v1Tag())
        found.tags.push_back(ReadId3v1Tag(*file.ID3v1Tag()));
    return found;
}

} // namespace

std::optional<TagsOfSource> ReadTagsWithTagLib(const platform::ReadOnlyFile &file, const std::string &name,
                                               const std::string &container, const std::string &codec)
{
    Prepare();
    SourceTagStream stream(file, name);
    if (container == "mp3" || container == "aac")
        return ReadMpeg(stream);
    if (container == "flac")
        return ReadFlac(stream);
    if (container == "ogg") {
        if (codec == "vorbis")
            return ReadOgg<TagLib::Ogg::Vorbis::File>(stream);
        if (codec == "opus")
            return ReadOgg<TagLib::Ogg::Opus::File>(stream);
        if (codec == "flac")
            return ReadOgg<TagLib::Ogg::FLAC::File>(stream);
        if (codec == "speex")
            return ReadOgg<TagLib::Ogg::Speex::File>(stream);
        return std::nullopt;
    }
    if (container == "wav" || container == "aiff")
        return ReadRiff(stream, container == "aiff");
    if (container == "mov,mp4,m4a,3gp,3g2,mj2")
        return ReadOneTag<TagLib::MP4::File>(stream, ReadMp4Tag);
    if (container == "asf")
        return ReadOneTag<TagLib::ASF::File>(stream, ReadAsfTag);
    if (container == "ape")
        return ReadApeTagged<TagLib::APE::File>(stream);
    if (container == "wv")
        return ReadApeTagged<TagLib::WavPack::File>(stream);
    if (container == "mpc" || container == "mpc8")
        return ReadApeTagged<TagLib::MPC::File>(stream);
    if (container == "tta")
        return ReadTrueAudio(stream);
    return std::nullopt;
}

} // namespace engine
