// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/tags/tag_kinds.h"

#include "engine/tags/riff_chunks.h"
#include "engine/tags/tag_text.h"

#include <taglib/apetag.h>
#include <taglib/asftag.h>
#include <taglib/id3v1tag.h>
#include <taglib/infotag.h>
#include <taglib/mp4tag.h>
#include <taglib/xiphcomment.h>

#include <mutex>
#include <string_view>

namespace engine {

namespace {

// One table entry: a key as one tag kind spells it, and the name the gathered field is given.
struct Name
{
    const char *from;
    const char *to;
};

// libavformat's names for RIFF INFO fields; others keep their ID.
constexpr Name InfoNames[] = {
    {"IART", "artist"},   {"ICMT", "comment"},  {"ICOP", "copyright"},  {"ICRD", "date"},  {"IGNR", "genre"},
    {"ILNG", "language"}, {"INAM", "title"},    {"IPRD", "album"},      {"IPRT", "track"}, {"ITRK", "track"},
    {"ISFT", "encoder"},  {"ISMP", "timecode"}, {"ITCH", "encoded_by"},
};

// libavformat's names for AIFF's text chunks.
constexpr Name AiffNames[] = {
    {"NAME", "title"},
    {"AUTH", "author"},
    {"(c) ", "copyright"},
    {"ANNO", "comment"},
};

// libavformat's names for MP4 items (the keys in Latin-1, "\251" being "©"); an item not listed
// is not carried, as libavformat does not read it.
constexpr Name Mp4Names[] = {
    {"aART", "album_artist"},
    {"cprt", "copyright"},
    {"desc", "description"},
    {"disk", "disc"},
    {"egid", "episode_uid"},
    {"hdvd", "hd_video"},
    {"keyw", "keywords"},
    {"ldes", "synopsis"},
    {"pcst", "podcast"},
    {"pgap", "gapless_playback"},
    {"purl", "podcast_url"},
    {"rtng", "rating"},
    {"soaa", "sort_album_artist"},
    {"soal", "sort_album"},
    {"soar", "sort_artist"},
    {"soco", "sort_composer"},
    {"sonm", "sort_name"},
    {"sosn", "sort_show"},
    {"stik", "media_type"},
    {"trkn", "track"},
    {"tven", "episode_id"},
    {"tves", "episode_sort"},
    {"tvnn", "network"},
    {"tvsh", "show"},
    {"tvsn", "season_number"},
    {"cpil", "compilation"},
    {"\251ART", "artist"},
    {"\251PRD", "producer"},
    {"\251alb", "album"},
    {"\251aut", "artist"},
    {"\251chp", "chapter"},
    {"\251cmt", "comment"},
    {"\251com", "composer"},
    {"\251cpy", "copyright"},
    {"\251day", "date"},
    {"\251dir", "director"},
    {"\251dis", "disclaimer"},
    {"\251ed1", "edit_date"},
    {"\251enc", "encoder"},
    {"\251fmt", "original_format"},
    {"\251gen", "genre"},
    {"\251grp", "grouping"},
    {"\251hst", "host_computer"},
    {"\251inf", "comment"},
    {"\251lyr", "lyrics"},
    {"\251mak", "make"},
    {"\251mod", "model"},
    {"\251nam", "title"},
    {"\251ope", "original_artist"},
    {"\251prd", "producer"},
    {"\251prf", "performers"},
    {"\251req", "playback_requirements"},
    {"\251src", "original_source"},
    {"\251st3", "subtitle"},
    {"\251swr", "encoder"},
    {"\251too", "encoder"},
    {"\251trk", "track"},
    {"\251url", "URL"},
    {"\251wrn", "warning"},
    {"\251wrt", "composer"},
    {"\251xyz", "location"},
};

// libavformat's names for ASF attributes; others keep their own. WM/Year, which libavformat
// leaves as it is, is the date.
constexpr Name AsfNames[] = {
    {"WM/AlbumArtist", "album_artist"},
    {"WM/AlbumTitle", "album"},
    {"Author", "artist"},
    {"Description", "comment"},
    {"WM/Composer", "composer"},
    {"WM/EncodedBy", "encoded_by"},
    {"WM/EncodingSettings", "encoder"},
    {"WM/Genre", "genre"},
    {"WM/Language", "language"},
    {"WM/OriginalFilename", "filename"},
    {"WM/PartOfSet", "disc"},
    {"WM/Publisher", "publisher"},
    {"WM/Tool", "encoder"},
    {"WM/TrackNumber", "track"},
    {"WM/Year", "date"},
};

// Linear, case-sensitive search for an exact match; with duplicate `from` keys the first entry
// wins. Null means unlisted, which callers take as keeping the name as it came (INFO, ASF) or as
// skipping the item (MP4, AIFF).
template<std::size_t N> const char *Renamed(std::string_view name, const Name (&names)[N])
{
    for (const Name &entry : names) {
        if (name == entry.from)
            return entry.to;
    }
    return nullptr;
}

// The true argument asks TagLib for UTF-8 rather than Latin-1.
std::string Utf8(const TagLib::String &text)
{
    return text.to8Bit(true);
}

// Copies every byte, NULs included, as the length is given rather than found by a terminator.
std::string Bytes(const TagLib::ByteVector &bytes)
{
    return std::string(bytes.data(), bytes.size());
}

// One string per entry, in order; empty entries are kept here, and Gatherer::add passes them over
// later.
std::vector<std::string> Utf8(const TagLib::StringList &texts)
{
    std::vector<std::string> values;
    for (const TagLib::String &text : texts)
        values.push_back(Utf8(text));
    return values;
}

// Skips an empty value, so an unset fixed field (ID3v1, ASF's title and the like) adds no field. A
// name already present is not checked; Gatherer::add keeps the first field of a name.
void Add(ReadTag &read, std::string name, std::string value)
{
    if (!value.empty())
        read.fields.push_back({std::move(name), {std::move(value)}});
}

// Measures the image; when its format is not recognised (kind Other with no kindName), `type` (a
// MIME type or a phrase such as "an MP4 cover") is recorded so the picture still says what it was.
TaggedPicture Picture(const TagLib::ByteVector &bytes, bool frontCover, const std::string &type)
{
    TaggedPicture tagged{frontCover, PictureFromImageBytes(Bytes(bytes))};
    if (tagged.picture.kind == CoverPicture::Kind::Other && tagged.picture.kindName.empty())
        tagged.picture.kindName = type;
    return tagged;
}

// RIFF INFO text declares no encoding; this handler decodes it with UndeclaredTextToUtf8.
class UndeclaredInfoText : public TagLib::RIFF::Info::StringHandler
{
public:
    TagLib::String parse(const TagLib::ByteVector &data) const override
    {
        std::string_view text(data.data(), data.size());
        // Cuts at the first NUL, dropping a terminator and any padding after it; with no NUL, find
        // gives npos and substr keeps the whole text.
        text = text.substr(0, text.find('\0'));
        // The bytes are already UTF-8, so they are handed over marked as UTF8, not decoded again.
        return TagLib::String(UndeclaredTextToUtf8(text), TagLib::String::UTF8);
    }
};

// Text for MP4 items that hold numbers or flags; empty for any other key, which makes ReadMp4Tag
// read the item's string list instead. For example, track 3 of 12 gives "3/12", 3 of 0 gives "3",
// 0 of 12 gives "0/12", and 0 of 0 gives nothing.
std::string Mp4ItemText(const std::string &key, const TagLib::MP4::Item &item)
{
    if (key == "trkn" || key == "disk") {
        const TagLib::MP4::Item::IntPair pair = item.toIntPair();
        if (pair.first <= 0 && pair.second <= 0)
            return {};
        return std::to_string(pair.first) + (pair.second > 0 ? "/" + std::to_string(pair.second) : "");
    }
    // Flags give "1" or "0", so a false flag still yields a field, since "0" is not empty.
    if (key == "cpil" || key == "pgap" || key == "pcst" || key == "hdvd")
        return item.toBool() ? "1" : "0";
    // Single-byte codes such as media type and rating, written as decimal numbers.
    if (key == "stik" || key == "rtng")
        return std::to_string(item.toByte());
    // Season and episode numbers, as unsigned integers.
    if (key == "tvsn" || key == "tves")
        return std::to_string(item.toUInt());
    return {};
}

} // namespace

// Maps ID3v1's fixed fields to the common names; a zero year or track means unset and adds
// nothing, and Add drops empty text.
ReadTag ReadId3v1Tag(const TagLib::ID3v1::Tag &tag)
{
    ReadTag read;
    Add(read, "title", Utf8(tag.title()));
    Add(read, "artist", Utf8(tag.artist()));
    Add(read, "album", Utf8(tag.album()));
    if (tag.year() > 0)
        Add(read, "date", std::to_string(tag.year()));
    // TagLib trims the other fields; an ID3v1.0 comment (30 bytes, no track) keeps its padding.
    Add(read, "comment", Utf8(tag.comment().stripWhiteSpace()));
    if (tag.track() > 0)
        Add(read, "track", std::to_string(tag.track()));
    Add(read, "genre", Utf8(tag.genre()));
    return read;
}

// Text items become fields under the item's own key, with all their values, while the map itself
// is keyed in upper case. Binary items count only when their key starts with "COVER ART"; all
// other items are passed over.
ReadTag ReadApeTag(const TagLib::APE::Tag &tag)
{
    ReadTag read;
    for (const auto &[upperKey, item] : tag.itemListMap()) {
        const std::string key = Utf8(item.key());
        if (item.type() == TagLib::APE::Item::Text) {
            read.fields.push_back({key, Utf8(item.values())});
        } else if (item.type() == TagLib::APE::Item::Binary && upperKey.startsWith("COVER ART")) {
            // A file name, a NUL, then the image.
            const TagLib::ByteVector data = item.binaryData();
            // A cover item without a NUL has no image part and is skipped; the image starts just
            // past the NUL. Only "COVER ART (FRONT)" is marked as the front cover.
            const int nul = data.find('\0');
            if (nul >= 0)
                read.pictures.push_back(Picture(data.mid(static_cast<unsigned>(nul) + 1),
                                                upperKey == "COVER ART (FRONT)", "an APEv2 cover item"));
        }
    }
    return read;
}

// Every comment field keeps its own name and all its values; pictures come from TagLib's picture
// list for the comment.
ReadTag ReadXiphComment(TagLib::Ogg::XiphComment &comment)
{
    ReadTag read;
    for (const auto &[key, values] : comment.fieldListMap())
        read.fields.push_back({Utf8(key), Utf8(values)});
    read.pictures = ReadFlacPictures(comment.pictureList()).pictures;
    return read;
}

// Also serves ReadXiphComment, so it fills only pictures. A block is marked front cover by its
// picture type, and its MIME type names a format that is not recognised.
ReadTag ReadFlacPictures(const TagLib::List<TagLib::FLAC::Picture *> &pictures)
{
    ReadTag read;
    for (const TagLib::FLAC::Picture *picture : pictures) {
        read.pictures.push_back(
            Picture(picture->data(), picture->type() == TagLib::FLAC::Picture::FrontCover, Utf8(picture->mimeType())));
    }
    return read;
}

// INFO IDs are four bytes; listed ones take libavformat's names (for example INAM becomes title),
// and unlisted ones keep their four characters.
ReadTag ReadInfoTag(const TagLib::RIFF::Info::Tag &tag)
{
    ReadTag read;
    for (const auto &[id, text] : tag.fieldListMap()) {
        const std::string name = Bytes(id);
        const char *renamed = Renamed(name, InfoNames);
        Add(read, renamed ? renamed : name, Utf8(text));
    }
    return read;
}

// Walks every chunk, keeping only those named in AiffNames. If one kind appears twice (two ANNO
// chunks, say), each adds a field, and the gatherer keeps the first.
ReadTag ReadAiffTextChunks(RiffChunks &chunks)
{
    ReadTag read;
    for (unsigned i = 0; i < chunks.count(); ++i) {
        if (const char *name = Renamed(chunks.name(i), AiffNames)) {
            const TagLib::ByteVector data = chunks.data(i);
            std::string_view text(data.data(), data.size());
            text = text.substr(0, text.find('\0'));
            Add(read, name, UndeclaredTextToUtf8(text));
        }
    }
    return read;
}

// Covers become pictures, none marked front since the item carries no picture type. Free-form
// items are named by their last part, listed items are converted or read as text, and unlisted
// items are dropped.
ReadTag ReadMp4Tag(const TagLib::MP4::Tag &tag)
{
    ReadTag read;
    for (const auto &[itemKey, item] : tag.itemMap()) {
        const std::string key = itemKey.to8Bit(false); // Latin-1, as the table spells "©"
        if (key == "covr") {
            for (const TagLib::MP4::CoverArt &cover : item.toCoverArtList())
                read.pictures.push_back(Picture(cover.data(), false, "an MP4 cover"));
            continue;
        }
        if (key.starts_with("----:")) {
            // "----:MEAN:NAME": libavformat names it by NAME, whatever its MEAN.
            const int nameStart = itemKey.find(":", 5);
            if (nameStart > 0)
                read.fields.push_back(
                    {Utf8(itemKey.substr(static_cast<unsigned>(nameStart) + 1)), Utf8(item.toStringList())});
            continue;
        }
        const char *name = Renamed(key, Mp4Names);
        if (!name)
            continue;
        // A number or flag item takes its converted text; any other listed item, or a number pair
        // that was unset, is read as its string list.
        const std::string number = Mp4ItemText(key, item);
        if (!number.empty())
            read.fields.push_back({name, {number}});
        else
            read.fields.push_back({name, Utf8(item.toStringList())});
    }
    return read;
}

// The fixed fields are added before the attributes, so the gatherer keeps them over any attribute
// renamed to the same name.
ReadTag ReadAsfTag(const TagLib::ASF::Tag &tag)
{
    ReadTag read;
    Add(read, "title", Utf8(tag.title()));
    Add(read, "artist", Utf8(tag.artist()));
    Add(read, "copyright", Utf8(tag.copyright()));
    Add(read, "comment", Utf8(tag.comment()));
    Add(read, "rating", Utf8(tag.rating()));
    for (const auto &[key, attributes] : tag.attributeListMap()) {
        const std::string name = Utf8(key);
        const char *renamed = Renamed(name, AsfNames);
        std::vector<std::string> values;
        for (const TagLib::ASF::Attribute &attribute : attributes) {
            // Text and the integer types become text values, kept in order when an attribute
            // repeats. A WM/Picture bytes attribute becomes a picture only when TagLib finds it
            // valid.
            switch (attribute.type()) {
            case TagLib::ASF::Attribute::UnicodeType: values.push_back(Utf8(attribute.toString())); break;
            case TagLib::ASF::Attribute::DWordType: values.push_back(std::to_string(attribute.toUInt())); break;
            case TagLib::ASF::Attribute::QWordType: values.push_back(std::to_string(attribute.toULongLong())); break;
            case TagLib::ASF::Attribute::WordType: values.push_back(std::to_string(attribute.toUShort())); break;
            case TagLib::ASF::Attribute::BytesType:
                if (name == "WM/Picture") {
                    const TagLib::ASF::Picture picture = attribute.toPicture();
                    if (picture.isValid())
                        read.pictures.push_back(Picture(picture.picture(),
                                                        picture.type() == TagLib::ASF::Picture::FrontCover,
                                                        Utf8(picture.mimeType())));
                }
                break;
            default: break; // flags and identifiers: not text
            }
        }
        // An attribute that gave no text, such as WM/Picture, adds no field.
        if (!values.empty())
            read.fields.push_back({renamed ? renamed : name, std::move(values)});
    }
    return read;
}

// Must run before INFO tags are read for their text to be decoded this way. call_once keeps
// concurrent callers from setting the handler twice, and the handler is static because TagLib is
// given only its address, which must stay valid for later reads.
void ReadInfoTextAsUtf8OrLatin1()
{
    static const UndeclaredInfoText handler;
    static std::once_flag once;
    std::call_once(once, [] { TagLib::RIFF::Info::Tag::setStringHandler(&handler); });
}

} // namespace engine
