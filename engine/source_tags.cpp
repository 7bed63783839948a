// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/source_tags.h"

#include "engine/ape_tag.h"
#include "engine/ascii_text.h"
#include "engine/id3_resynchronised.h"
#include "engine/id3_tag_check.h"
#include "engine/id3v1_tag.h"
#include "engine/tag_text.h"
#include "platform/read_only_file.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string_view>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace engine {

namespace {

// Another spelling of a common field, from Vorbis comments, APE items, RIFF INFO or the ID3v2.2
// and ID3v2.3 frames libavformat leaves under their own names.
struct Alias
{
    const char *from;
    const char *to;
};
constexpr Alias Aliases[] = {
    {"album artist", "album_artist"},
    {"albumartist", "album_artist"},
    {"tcm", "composer"},
    {"year", "date"},
    {"tye", "date"},
    {"tyer", "date"},
    {"description", "comment"},
    {"tracknumber", "track"},
    {"tpa", "disc"},
    {"discnumber", "disc"},
    {"tcr", "copyright"},
    {"tt1", "grouping"},
    {"tracktotal", "track_total"},
    {"totaltracks", "track_total"},
    {"disctotal", "disc_total"},
    {"totaldiscs", "disc_total"},
};

constexpr const char *CommonNames[] = {
    "title",   "artist", "album", "album_artist", "composer", "date",   "genre",
    "comment", "track",  "disc",  "copyright",    "grouping", "lyrics", "compilation",
};

// What the source holds about its own coding, which the result's muxer writes afresh or which
// means nothing once re-encoded.
constexpr const char *TechnicalNames[] = {
    "encoder",
    "major_brand",
    "minor_version",
    "compatible_brands",
    "creation_time",
    "handler_name",
    "vendor_id",
    "language",
    "itunsmpb",
    "itunnorm",
    "itunpgap",
    "tlen",
    "duration",
    "coverart",
    "coverartmime",
    "metadata_block_picture",
    "waveformatextensible_channel_mask",
};

bool IsOneOf(const std::string &lower, const auto &names)
{
    return std::any_of(std::begin(names), std::end(names), [&](const char *name) { return lower == name; });
}

// The name a field is kept under: a common field's canonical name, ReplayGain's in lower case,
// any other as it came; empty for a field that is not carried.
std::string FieldName(std::string_view key)
{
    const std::string lower = AsciiLowercase(key);
    for (const Alias &alias : Aliases) {
        if (lower == alias.from)
            return alias.to;
    }
    if (IsOneOf(lower, CommonNames) || lower.starts_with("replaygain_"))
        return lower;
    // ID3v2's unsynchronised lyrics come keyed by their language ("lyrics-eng").
    if (lower.starts_with("lyrics-"))
        return "lyrics";
    if (IsOneOf(lower, TechnicalNames))
        return {};
    return std::string(key);
}

class Gatherer
{
public:
    explicit Gatherer(SourceTags &tags)
        : tags_(tags)
    { }

    // Adds a field unless one of its name is there already. `undeclared` text (no encoding
    // stated) is read as UTF-8 when it is valid UTF-8, else as Latin-1.
    void add(std::string_view key, std::string_view value, bool undeclared = false)
    {
        const std::string name = FieldName(TextOf(key, undeclared));
        if (name.empty() || value.empty())
            return;
        const std::string lower = AsciiLowercase(name);
        const auto same = [&](const TagField &field) { return AsciiLowercase(field.key) == lower; };
        if (std::any_of(tags_.fields.begin(), tags_.fields.end(), same))
            return;
        tags_.fields.push_back({name, TextOf(value, undeclared)});
    }

    // Adds the fields of `dictionary` but those that came from the ID3v1 tag `id3v1`.
    void addAll(const AVDictionary *dictionary, bool undeclared, const TagFields &id3v1 = {})
    {
        const AVDictionaryEntry *entry = nullptr;
        while ((entry = av_dict_get(dictionary, "", entry, AV_DICT_IGNORE_SUFFIX))) {
            if (!IsFromId3v1(*entry, id3v1))
                add(entry->key, entry->value, undeclared);
        }
    }

    // Adds the fields of `dictionary` that came from the ID3v1 tag `id3v1`: libavformat copies
    // that tag's bytes as they are, and they are Latin-1.
    void addId3v1(const AVDictionary *dictionary, const TagFields &id3v1)
    {
        const AVDictionaryEntry *entry = nullptr;
        while ((entry = av_dict_get(dictionary, "", entry, AV_DICT_IGNORE_SUFFIX))) {
            if (IsFromId3v1(*entry, id3v1))
                add(entry->key, Latin1ToUtf8(entry->value));
        }
    }

    bool mended() const { return mended_; }

private:
    // An entry libavformat made of the ID3v1 tag `id3v1`: the same name and bytes, or the genre,
    // whose name libavformat takes from its own list.
    static bool IsFromId3v1(const AVDictionaryEntry &entry, const TagFields &id3v1)
    {
        return std::any_of(id3v1.begin(), id3v1.end(), [&](const TagField &field) {
            return field.key == entry.key && (field.value == entry.value || field.value.empty());
        });
    }

    std::string TextOf(std::string_view text, bool undeclared)
    {
        if (IsValidUtf8(text))
            return std::string(text);
        if (undeclared)
            return Latin1ToUtf8(text);
        mended_ = true;
        return ReplaceInvalidUtf8(text);
    }

    SourceTags &tags_;
    bool mended_ = false;
};

// Writes a total into its number as "N/TOTAL" unless the number has one.
void MergeTotal(TagFields &fields, const char *number, const char *total)
{
    const auto named = [&](const char *name) {
        return std::find_if(fields.begin(), fields.end(), [&](const TagField &field) { return field.key == name; });
    };
    const auto totalField = named(total);
    if (totalField == fields.end())
        return;
    const std::string count = totalField->value;
    fields.erase(totalField);
    const auto numberField = named(number);
    if (numberField != fields.end() && numberField->value.find('/') == std::string::npos)
        numberField->value += "/" + count;
}

// The names libavformat gives ID3v2 text frames; other frames keep their ID (TBPM) or are named by
// the aliases above (TCM, TYER).
struct FrameName
{
    const char *id;
    const char *name;
};
constexpr FrameName FrameNames[] = {
    {"TALB", "album"},       {"TCOM", "composer"},     {"TCON", "genre"},         {"TCOP", "copyright"},
    {"TENC", "encoded_by"},  {"TIT1", "grouping"},     {"TIT2", "title"},         {"TLAN", "language"},
    {"TPE1", "artist"},      {"TPE2", "album_artist"}, {"TPE3", "performer"},     {"TPOS", "disc"},
    {"TPUB", "publisher"},   {"TRCK", "track"},        {"TSSE", "encoder"},       {"TCMP", "compilation"},
    {"TDRC", "date"},        {"TDRL", "date"},         {"TDEN", "creation_time"}, {"TSOA", "album-sort"},
    {"TSOP", "artist-sort"}, {"TSOT", "title-sort"},   {"TAL", "album"},          {"TCO", "genre"},
    {"TCP", "compilation"},  {"TT2", "title"},         {"TEN", "encoded_by"},     {"TP1", "artist"},
    {"TP2", "album_artist"}, {"TP3", "performer"},     {"TRK", "track"},
};

// The picture types libavformat reads from an ID3v2 tag; it leaves any other picture out.
constexpr const char *KnownPictureTypes[]
    = {"image/gif", "image/jpeg", "image/jpg", "image/png", "image/tiff", "image/bmp", "JPG", "PNG"};

constexpr unsigned char FrontCover = 3;

// A picture libavformat left out of what it read.
struct UnreadPicture
{
    bool frontCover = false;
    CoverPicture picture;
};

// What the ID3v2 tag at the start of a file holds that libavformat does not read: text frames in
// UTF-16 whose strings lack a byte-order mark (it drops the whole frame), and pictures of a type
// it does not know or whose description lacks the mark.
struct Id3v2Leftovers
{
    TagFields fields; // as libavformat would name them
    std::vector<UnreadPicture> pictures;
    bool mended = false;
};

bool HasByteOrderMark(std::string_view text)
{
    return text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF");
}

// The next string of `encoding` in `body`, which is moved past it and its terminator.
std::string_view NextString(std::string_view &body, unsigned char encoding)
{
    const bool wide = encoding == 1 || encoding == 2;
    std::size_t end = 0;
    if (wide) {
        while (end + 1 < body.size() && (body[end] != '\0' || body[end + 1] != '\0'))
            end += 2;
        end = std::min(end, body.size());
    } else {
        end = std::min(body.find('\0'), body.size());
    }
    const std::string_view text = body.substr(0, end);
    body.remove_prefix(std::min(body.size(), end + (wide ? 2 : 1)));
    return text;
}

std::string TextFrameName(std::string_view id)
{
    for (const FrameName &name : FrameNames) {
        if (id == name.id)
            return name.name;
    }
    return std::string(id);
}

// Adds the text of frame `id` to `leftovers` when it is UTF-16 that libavformat cannot read.
void ReadLeftoverText(std::string_view id, std::string_view body, Id3v2Leftovers &leftovers)
{
    if (body.empty() || body[0] != 1)
        return;
    body.remove_prefix(1);
    const bool comment = id == "COMM" || id == "COM";
    const bool lyrics = id == "USLT";
    if (comment || lyrics)
        body.remove_prefix(std::min<std::size_t>(3, body.size())); // the language
    const bool described = comment || lyrics || id == "TXXX" || id == "TXX";
    const std::string_view description = described ? NextString(body, 1) : std::string_view();
    const std::string_view value = NextString(body, 1);
    if ((HasByteOrderMark(value) && (!described || HasByteOrderMark(description))) || value.empty())
        return;
    std::string name;
    if (comment)
        name = description.empty() ? "comment" : Utf16ToUtf8(description, leftovers.mended);
    else if (lyrics)
        name = "lyrics";
    else if (described)
        name = Utf16ToUtf8(description, leftovers.mended);
    else
        name = TextFrameName(id);
    leftovers.fields.push_back({name, Utf16ToUtf8(value, leftovers.mended)});
}

// Adds the picture in frame APIC or PIC to `leftovers` when libavformat leaves it out.
void ReadLeftoverPicture(bool v34, std::string_view body, Id3v2Leftovers &leftovers)
{
    if (body.size() <= (v34 ? 4u : 6u))
        return;
    const auto encoding = static_cast<unsigned char>(body[0]);
    body.remove_prefix(1);
    std::string_view type;
    if (v34) {
        type = NextString(body, 0);
    } else {
        type = body.substr(0, 3);
        body.remove_prefix(3);
    }
    if (body.empty())
        return;
    const bool frontCover = static_cast<unsigned char>(body[0]) == FrontCover;
    body.remove_prefix(1);
    const std::string_view description = NextString(body, encoding);
    const bool knownType
        = std::any_of(std::begin(KnownPictureTypes), std::end(KnownPictureTypes),
                      [&](const char *known) { return AsciiLowercase(type) == AsciiLowercase(known); });
    if (body.empty() || (knownType && (encoding != 1 || HasByteOrderMark(description))))
        return;
    CoverPicture picture = PictureFromImageBytes(std::string(body));
    if (picture.kind == CoverPicture::Kind::Other && picture.kindName.empty())
        picture.kindName = type == "-->" ? "a link to a picture" : std::string(type);
    leftovers.pictures.push_back({frontCover, std::move(picture)});
}

// A frame ID: capital letters and digits.
bool IsFrameId(std::string_view id)
{
    return std::all_of(id.begin(), id.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

// The ID3v2 tag at the start of `source`, whole and with a v2.2 or v2.3 tag's unsynchronisation
// undone; empty when there is none or it cannot be read.
std::string Id3v2TagBytes(const std::filesystem::path &source)
{
    try {
        const platform::ReadOnlyFile file(source);
        if (std::optional<ResynchronisedTag> tag = ResynchronisedId3Tag(file))
            return std::move(tag->bytes);
        unsigned char header[10] = {};
        if (file.readAt(0, header, sizeof header) != sizeof header || std::memcmp(header, "ID3", 3) != 0
            || (header[6] | header[7] | header[8] | header[9]) >= 0x80)
            return {};
        const std::size_t size = (std::size_t{header[6]} << 21) | (header[7] << 14) | (header[8] << 7) | header[9];
        std::string bytes(sizeof header + size, '\0');
        const std::int64_t read = file.readAt(0, bytes.data(), bytes.size());
        bytes.resize(static_cast<std::size_t>(std::max<std::int64_t>(read, 0)));
        return bytes;
    } catch (const std::exception &) {
        return {};
    }
}

std::uint32_t SyncSafe(std::uint32_t size)
{
    return (size & 0x7F) | ((size >> 1) & 0x3F80) | ((size >> 2) & 0x1FC000) | ((size >> 3) & 0xFE00000);
}

// What libavformat leaves out of the ID3v2 tag at the start of `source` (see Id3v2Leftovers).
Id3v2Leftovers ReadId3v2Leftovers(const std::filesystem::path &source)
{
    Id3v2Leftovers leftovers;
    const std::string bytes = Id3v2TagBytes(source);
    if (bytes.size() < 10)
        return leftovers;
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
    const auto big = [&](std::size_t at, std::size_t count) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < count; ++i)
            value = value << 8 | byte(at + i);
        return value;
    };
    const int version = byte(3);
    const unsigned char flags = byte(5);
    if (version < 2 || version > 4 || (version == 2 && (flags & 0x40)))
        return leftovers;
    const bool v34 = version >= 3;
    const std::size_t idSize = v34 ? 4 : 3;
    const std::size_t headerSize = v34 ? 10 : 6;
    std::size_t at = 10;
    if (v34 && (flags & 0x40) && bytes.size() >= 14) // an extended header, stepped over
        at += 4 + SyncSafe(big(10, 4)) - (version == 4 ? 4 : 0);
    while (at + headerSize <= bytes.size()) {
        const std::string_view id(bytes.data() + at, idSize);
        if (!IsFrameId(id))
            break; // padding
        std::uint32_t size = big(at + idSize, v34 ? 4 : 3);
        if (version == 4 && size > 0x7F) {
            // Some writers give ID3v2.4 frames plain sizes, not sync-safe ones: take the one after
            // which the next frame, the padding or the end of the tag follows.
            const auto fits = [&](std::uint32_t candidate) {
                const std::size_t next = at + headerSize + candidate;
                return next == bytes.size()
                    || (next + idSize <= bytes.size()
                        && (IsFrameId({bytes.data() + next, idSize}) || bytes[next] == '\0'));
            };
            if (fits(SyncSafe(size)) || !fits(size))
                size = SyncSafe(size);
        }
        const std::size_t start = at + headerSize;
        if (size > bytes.size() - start)
            break;
        at = start + size;
        const unsigned frameFlags = v34 ? big(start - 2, 2) : 0;
        const bool compressedOrEncrypted
            = version == 3 ? (frameFlags & 0x00C0) != 0 : version == 4 && (frameFlags & 0x000C) != 0;
        if (compressedOrEncrypted)
            continue;
        std::string_view body(bytes.data() + start, size);
        if (version == 4 && (frameFlags & 0x0001)) // a data length indicator
            body.remove_prefix(std::min<std::size_t>(4, body.size()));
        std::string resynchronised;
        if (version == 4 && ((flags & 0x80) || (frameFlags & 0x0002))) {
            resynchronised = WithoutUnsynchronisation(body);
            body = resynchronised;
        }
        if (id == "APIC" || id == "PIC")
            ReadLeftoverPicture(v34, body, leftovers);
        else if (id[0] == 'T' || id == "COMM" || id == "COM" || id == "USLT")
            ReadLeftoverText(id, body, leftovers);
    }
    return leftovers;
}

bool IsPicture(const AVStream *stream)
{
    return (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
}

bool IsFrontCover(const AVStream *stream)
{
    const AVDictionaryEntry *type = av_dict_get(stream->metadata, "comment", nullptr, 0);
    return type && std::strcmp(type->value, "Cover (front)") == 0;
}

const AVStream *ChosenPicture(const AVFormatContext *container)
{
    const AVStream *first = nullptr;
    for (unsigned i = 0; i < container->nb_streams; ++i) {
        const AVStream *stream = container->streams[i];
        if (!IsPicture(stream))
            continue;
        if (IsFrontCover(stream))
            return stream;
        if (!first)
            first = stream;
    }
    return first;
}

CoverPicture PictureOf(const AVStream *stream)
{
    CoverPicture picture;
    const AVCodecParameters *format = stream->codecpar;
    picture.kind = format->codec_id == AV_CODEC_ID_MJPEG ? CoverPicture::Kind::Jpeg
        : format->codec_id == AV_CODEC_ID_PNG            ? CoverPicture::Kind::Png
                                                         : CoverPicture::Kind::Other;
    picture.kindName = avcodec_get_name(format->codec_id);
    picture.width = format->width;
    picture.height = format->height;
    picture.bytes.assign(reinterpret_cast<const char *>(stream->attached_pic.data),
                         static_cast<std::size_t>(std::max(stream->attached_pic.size, 0)));
    return picture;
}

// The picture in `path`, read as one regular file; nothing (with the reason) when it cannot be read.
std::optional<CoverPicture> ReadImageFile(const std::filesystem::path &path, std::string &problem)
{
    try {
        const platform::ReadOnlyFile file(path);
        std::string bytes(file.size(), '\0');
        std::size_t done = 0;
        while (done < bytes.size()) {
            const std::int64_t read = file.readAt(done, bytes.data() + done, bytes.size() - done);
            if (read <= 0)
                break;
            done += static_cast<std::size_t>(read);
        }
        bytes.resize(done);
        return PictureFromImageBytes(std::move(bytes));
    } catch (const std::exception &error) {
        problem = error.what();
        return std::nullopt;
    }
}

} // namespace

bool IsCommonTagName(const std::string &key)
{
    return IsOneOf(key, CommonNames);
}

SourceTags ReadSourceTags(const std::filesystem::path &source, const AVFormatContext *container, const AVStream *audio,
                          const std::optional<std::filesystem::path> &folderCover)
{
    SourceTags tags;
    Gatherer gather(tags);
    // RIFF INFO text declares no encoding.
    const bool wav = std::strcmp(container->iformat->name, "wav") == 0;
    const TagFields id3v1 = ReadId3v1Text(source);
    const Id3v2Leftovers leftovers = ReadId3v2Leftovers(source);
    gather.addAll(container->metadata, wav, id3v1);
    for (const TagField &field : leftovers.fields)
        gather.add(field.key, field.value);
    if (audio)
        gather.addAll(audio->metadata, false);
    for (const TagField &field : ReadApeTag(source))
        gather.add(field.key, field.value);
    // ID3v1 (30 bytes a field, no declared encoding) gives way to every other tag: taggers write
    // it as a cut-down copy of an APEv2 tag before it.
    gather.addId3v1(container->metadata, id3v1);
    MergeTotal(tags.fields, "track", "track_total");
    MergeTotal(tags.fields, "disc", "disc_total");

    std::vector<std::string> warnings;
    if (gather.mended() || leftovers.mended)
        warnings.emplace_back("bytes of its tags that are not valid text were replaced with U+FFFD");
    const AVStream *picture = ChosenPicture(container);
    std::optional<CoverPicture> own;
    if (picture)
        own = PictureOf(picture);
    // A picture libavformat did not read is chosen as it would be: the front cover before others.
    const auto unreadFront = std::find_if(leftovers.pictures.begin(), leftovers.pictures.end(),
                                          [](const UnreadPicture &unread) { return unread.frontCover; });
    if (unreadFront != leftovers.pictures.end() && !(picture && IsFrontCover(picture)))
        own = unreadFront->picture;
    else if (!own && !leftovers.pictures.empty())
        own = leftovers.pictures.front().picture;
    if (own) {
        const std::string problem = CoverProblem(*own);
        if (problem.empty())
            tags.cover = std::move(own);
        else
            warnings.push_back("its cover picture was left out: " + problem);
    }
    // A picture of its own that cannot be carried still gives way to the folder's art.
    if (!tags.cover && folderCover) {
        std::string problem;
        std::optional<CoverPicture> cover = ReadImageFile(*folderCover, problem);
        if (cover)
            problem = CoverProblem(*cover);
        if (problem.empty())
            tags.cover = std::move(cover);
        else
            warnings.push_back("the folder's cover '" + folderCover->filename().string()
                               + "' was left out: " + problem);
    }
    // Read means FFmpeg found fields, even only ones not carried (the encoder's name).
    const bool id3Read
        = av_dict_count(container->metadata) > 0 || picture || !leftovers.fields.empty() || !leftovers.pictures.empty();
    const std::string id3Problem = Id3TagProblem(source, id3Read);
    if (!id3Problem.empty())
        warnings.push_back(id3Problem);
    for (const std::string &warning : warnings)
        tags.warning += (tags.warning.empty() ? "" : "; ") + warning;
    return tags;
}

} // namespace engine
