// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/source_tags.h"

#include "engine/ape_tag.h"
#include "engine/ascii_text.h"
#include "engine/id3_tag_check.h"
#include "engine/id3v1_tag.h"
#include "engine/tag_text.h"
#include "platform/read_only_file.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string_view>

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

bool IsPicture(const AVStream *stream)
{
    return (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
}

const AVStream *ChosenPicture(const AVFormatContext *container)
{
    const AVStream *first = nullptr;
    for (unsigned i = 0; i < container->nb_streams; ++i) {
        const AVStream *stream = container->streams[i];
        if (!IsPicture(stream))
            continue;
        const AVDictionaryEntry *type = av_dict_get(stream->metadata, "comment", nullptr, 0);
        if (type && std::strcmp(type->value, "Cover (front)") == 0)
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
    gather.addAll(container->metadata, wav, id3v1);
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
    if (gather.mended())
        warnings.emplace_back("bytes of its tags that are not valid text were replaced with U+FFFD");
    const AVStream *picture = ChosenPicture(container);
    if (picture) {
        const CoverPicture cover = PictureOf(picture);
        const std::string problem = CoverProblem(cover);
        if (problem.empty())
            tags.cover = cover;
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
    const std::string id3Problem = Id3TagProblem(source, av_dict_count(container->metadata) > 0 || picture);
    if (!id3Problem.empty())
        warnings.push_back(id3Problem);
    for (const std::string &warning : warnings)
        tags.warning += (tags.warning.empty() ? "" : "; ") + warning;
    return tags;
}

} // namespace engine
