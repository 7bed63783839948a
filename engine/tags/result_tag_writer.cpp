// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/tags/result_tag_writer.h"

#include "engine/conversion_failure.h"

#include "engine/tags/ascii_text.h"
#include "engine/tags/tag_streams.h"
#include "platform/staged_file.h"

#include <taglib/commentsframe.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4atom.h>
#include <taglib/mp4file.h>
#include <taglib/textidentificationframe.h>
#include <taglib/unsynchronizedlyricsframe.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace engine {

namespace {

struct Name
{
    const char *key;
    const char *name;
};

// The iTunes atoms of the common fields (in Latin-1, "\251" being "©") and their ID3v2.4 frames.
constexpr Name Mp4Atoms[] = {
    {"title", "\251nam"},    {"artist", "\251ART"},   {"album", "\251alb"},  {"album_artist", "aART"},
    {"composer", "\251wrt"}, {"date", "\251day"},     {"genre", "\251gen"},  {"comment", "\251cmt"},
    {"copyright", "cprt"},   {"grouping", "\251grp"}, {"lyrics", "\251lyr"}, {"compilation", "cpil"},
    {"track", "trkn"},       {"disc", "disk"},
};
constexpr Name Id3Frames[] = {
    {"title", "TIT2"},    {"artist", "TPE1"},    {"album", "TALB"},    {"album_artist", "TPE2"},
    {"composer", "TCOM"}, {"date", "TDRC"},      {"genre", "TCON"},    {"track", "TRCK"},
    {"disc", "TPOS"},     {"copyright", "TCOP"}, {"grouping", "TIT1"}, {"compilation", "TCMP"},
};

template<std::size_t N> const char *NameFor(const std::string &key, const Name (&names)[N])
{
    for (const Name &name : names) {
        if (key == name.key)
            return name.name;
    }
    return nullptr;
}

TagLib::String Text(const std::string &utf8)
{
    return TagLib::String(utf8, TagLib::String::UTF8);
}

TagLib::StringList Texts(const std::vector<std::string> &values)
{
    TagLib::StringList texts;
    for (const std::string &value : values)
        texts.append(Text(value));
    return texts;
}

std::string Joined(const std::vector<std::string> &values)
{
    std::string joined;
    for (const std::string &value : values)
        joined += (joined.empty() ? "" : "; ") + value;
    return joined;
}

// "N" or "N/TOTAL" as the 16-bit numbers an MP4 pair atom holds, read as libavformat's muxer reads
// them; nothing for a text that does not start with a number from 1 to 65535 ("A side"), and a
// total out of that range left out.
std::optional<TagLib::MP4::Item> NumberPair(const std::string &text)
{
    const auto inRange = [](long long value) { return value >= 1 && value <= 65535; };
    const long long number = std::atoll(text.c_str());
    if (!inRange(number))
        return std::nullopt;
    const std::size_t slash = text.find('/');
    const long long total = slash == std::string::npos ? 0 : std::atoll(text.c_str() + slash + 1);
    return TagLib::MP4::Item(static_cast<int>(number), inRange(total) ? static_cast<int>(total) : 0);
}

std::optional<TagLib::MP4::Item> Mp4Item(const TagField &field)
{
    const std::string value = Joined(field.values);
    if (field.key == "track" || field.key == "disc")
        return NumberPair(value);
    if (field.key == "compilation")
        return TagLib::MP4::Item(std::atoi(value.c_str()) != 0);
    return TagLib::MP4::Item(TagLib::StringList(Text(value)));
}

std::string Description(const TagField &field)
{
    return field.key.starts_with("replaygain_") ? AsciiUppercase(field.key) : field.key;
}

// Whether `frame` holds the field `field` goes into, so that the field replaces it.
bool Holds(TagLib::ID3v2::Frame *frame, const TagField &field)
{
    const TagLib::ByteVector id = frame->frameID();
    if (const char *own = NameFor(field.key, Id3Frames))
        return id == own;
    if (field.key == "comment")
        return id == "COMM";
    if (field.key == "lyrics")
        return id == "USLT";
    const auto *user = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame *>(frame);
    return user && AsciiLowercase(user->description().to8Bit(true)) == AsciiLowercase(field.key);
}

TagLib::ID3v2::Frame *FrameFor(const TagField &field)
{
    constexpr auto Utf8 = TagLib::String::UTF8;
    if (const char *id = NameFor(field.key, Id3Frames)) {
        auto *frame = new TagLib::ID3v2::TextIdentificationFrame(id, Utf8);
        frame->setText(Texts(field.values));
        return frame;
    }
    // Language "und", an empty description, then the text.
    if (field.key == "comment") {
        auto *frame = new TagLib::ID3v2::CommentsFrame(Utf8);
        frame->setLanguage("und");
        frame->setText(Text(Joined(field.values)));
        return frame;
    }
    if (field.key == "lyrics") {
        auto *frame = new TagLib::ID3v2::UnsynchronizedLyricsFrame(Utf8);
        frame->setLanguage("und");
        frame->setText(Text(Joined(field.values)));
        return frame;
    }
    return new TagLib::ID3v2::UserTextIdentificationFrame(Text(Description(field)), Texts(field.values), Utf8);
}

// The frames of `tag` as an ID3v2.4 tag of their exact size: TagLib's own rendering adds padding.
std::string Rendered(const TagLib::ID3v2::Tag &tag)
{
    TagLib::ByteVector frames;
    for (const TagLib::ID3v2::Frame *frame : tag.frameList())
        frames.append(frame->render());
    if (frames.isEmpty())
        return {};
    TagLib::ID3v2::Header header;
    header.setMajorVersion(4);
    header.setTagSize(frames.size());
    const TagLib::ByteVector bytes = header.render() + frames;
    return std::string(bytes.data(), bytes.size());
}

void AddFields(TagLib::ID3v2::Tag &tag, const TagFields &fields)
{
    for (const TagField &field : fields) {
        // Gathered first: a copy of TagLib's list would own the frames it shares once the tag's own changed.
        std::vector<TagLib::ID3v2::Frame *> replaced;
        for (TagLib::ID3v2::Frame *frame : tag.frameList()) {
            if (Holds(frame, field))
                replaced.push_back(frame);
        }
        for (TagLib::ID3v2::Frame *frame : replaced)
            tag.removeFrame(frame);
        tag.addFrame(FrameFor(field));
    }
}

// TagLib 1.13 renders no free-form item whose name holds a colon ("QuodLibet::rating"), and drops
// one it read from the file when it saves: such an item is saved under its name with every colon
// made U+0001, which no tag's name holds and which takes as many bytes, and the name's own bytes
// are then written over it. The names so changed, as saved to their own.
std::map<std::string, std::string> SetColonNamesAside(TagLib::MP4::Tag &tag)
{
    std::map<std::string, std::string> colonFreeToOwn;
    const TagLib::MP4::ItemMap items = tag.itemMap();
    for (auto item = items.begin(); item != items.end(); ++item) {
        const TagLib::String &key = item->first;
        const int nameStart = key.startsWith("----:") ? key.find(":", 5) + 1 : 0;
        if (nameStart <= 0)
            continue;
        const std::string own = key.substr(static_cast<unsigned>(nameStart)).to8Bit(true);
        if (own.find(':') == std::string::npos)
            continue;
        std::string colonFree = own;
        std::replace(colonFree.begin(), colonFree.end(), ':', '\x01');
        const TagLib::String colonFreeKey = key.substr(0, static_cast<unsigned>(nameStart)) + Text(colonFree);
        if (items.contains(colonFreeKey))
            continue;
        tag.removeItem(key);
        tag.setItem(colonFreeKey, item->second);
        colonFreeToOwn.emplace(colonFree, own);
    }
    return colonFreeToOwn;
}

void RestoreColonNames(TagLib::MP4::File &mp4, const std::map<std::string, std::string> &colonFreeToOwn)
{
    TagLib::MP4::Atoms atoms(&mp4);
    TagLib::MP4::Atom *list = atoms.find("moov", "udta", "meta", "ilst");
    if (!list)
        return;
    for (const TagLib::MP4::Atom *item : list->children) {
        if (item->name != "----")
            continue;
        mp4.seek(item->offset);
        const TagLib::ByteVector bytes = mp4.readBlock(static_cast<unsigned long>(item->length));
        // The item's atoms: "mean", "name" and "data", each of size, type, version and flags, then its bytes.
        for (unsigned position = 8; position + 12 <= bytes.size();) {
            const unsigned size = bytes.toUInt(position);
            if (size < 12 || size > bytes.size() - position)
                break;
            if (bytes.containsAt("name", position + 4)) {
                const auto own = colonFreeToOwn.find(std::string(bytes.data() + position + 12, size - 12));
                if (own != colonFreeToOwn.end()) {
                    mp4.seek(item->offset + position + 12);
                    mp4.writeBlock(TagLib::ByteVector(own->second.data(), static_cast<unsigned>(own->second.size())));
                }
            }
            position += size;
        }
    }
}

} // namespace

void WriteMp4Tags(platform::StagedFile &file, const TagFields &fields, const CoverPicture *cover)
{
    StagedTagStream stream(file);
    // A failed read or write of the staged file fails as the system's error, which says whether the disk is full.
    const auto failed = [&stream](const std::string &why) {
        if (!stream.error())
            return ConversionFailure(FailureKind::Other, why);
        return OutputFailure(std::error_code(stream.error(), std::generic_category()), std::strerror(stream.error()));
    };
    TagLib::MP4::File mp4(&stream, false);
    if (!mp4.isValid() || !mp4.tag())
        throw failed("TagLib does not read it as MP4");
    TagLib::MP4::Tag &tag = *mp4.tag();
    for (const TagField &field : fields) {
        const char *atom = NameFor(field.key, Mp4Atoms);
        const TagLib::String key
            = atom ? TagLib::String(atom, TagLib::String::Latin1) : "----:com.apple.iTunes:" + Text(field.key);
        if (const std::optional<TagLib::MP4::Item> item = Mp4Item(field))
            tag.setItem(key, *item);
    }
    if (cover) {
        const auto format
            = cover->kind == CoverPicture::Kind::Png ? TagLib::MP4::CoverArt::PNG : TagLib::MP4::CoverArt::JPEG;
        TagLib::MP4::CoverArtList covers;
        covers.append(TagLib::MP4::CoverArt(
            format, TagLib::ByteVector(cover->bytes.data(), static_cast<unsigned>(cover->bytes.size()))));
        tag.setItem("covr", TagLib::MP4::Item(covers));
    }
    const std::map<std::string, std::string> colonFreeToOwn = SetColonNamesAside(tag);
    const bool saved = mp4.save();
    if (saved && !colonFreeToOwn.empty())
        RestoreColonNames(mp4, colonFreeToOwn);
    if (stream.error())
        throw failed("");
    if (!saved)
        throw failed("TagLib could not save them");
}

std::string Id3v24Tag(const TagFields &fields)
{
    TagLib::ID3v2::Tag tag;
    AddFields(tag, fields);
    return Rendered(tag);
}

std::string Id3v24TagWith(const platform::ReadOnlyFile &result, const TagFields &fields, std::uint64_t &replaces)
{
    SourceTagStream stream(result, "result");
    TagOnlyFile file(&stream); // a raw AAC file: its ID3v2 tag, then the audio
    replaces = 0;
    // TagLib takes any ten bytes for a header: only a tag that says it is one is read.
    if (stream.readBlock(3) != TagLib::ID3v2::Header::fileIdentifier()) {
        TagLib::ID3v2::Tag tag;
        AddFields(tag, fields);
        return Rendered(tag);
    }
    // Read with TagLib's own frame classes, which render again as they were.
    TagLib::ID3v2::Tag tag(&file, 0);
    replaces = tag.header()->tagSize() > 0 ? tag.header()->completeTagSize() : 0;
    AddFields(tag, fields);
    return Rendered(tag);
}

} // namespace engine
