// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/tags/source_tags.h"

#include "engine/tags/ascii_text.h"
#include "engine/tags/tag_text.h"
#include "engine/tags/taglib_reading.h"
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

// Another spelling of a common field, from Vorbis comments, APEv2 items, RIFF INFO, MP4 or ASF.
struct Alias
{
    const char *from;
    const char *to;
};
constexpr Alias Aliases[] = {
    {"album artist", "album_artist"}, {"albumartist", "album_artist"}, {"year", "date"},
    {"description", "comment"},       {"tracknumber", "track"},        {"discnumber", "disc"},
    {"tracktotal", "track_total"},    {"totaltracks", "track_total"},  {"disctotal", "disc_total"},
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
    // what Windows Media writers note about their own encoding
    "wmfsdkversion",
    "wmfsdkneeded",
    "isvbr",
    "deviceconformancetemplate",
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
    // libavformat keys ID3v2's unsynchronised lyrics by their language ("lyrics-eng").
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

    // Adds a field unless one of its name is there already; values that are empty are passed over.
    void add(std::string_view key, const std::vector<std::string> &values)
    {
        const std::string name = FieldName(TextOf(key));
        if (name.empty() || has(name))
            return;
        std::vector<std::string> kept;
        for (const std::string &value : values) {
            if (!value.empty())
                kept.push_back(TextOf(value));
        }
        if (!kept.empty())
            tags_.fields.push_back({name, std::move(kept)});
    }

    // Adds the fields of one tag. TagLib leaves out a value that is not valid UTF-8; when
    // libavformat reads the tag too, its bytes of such a value are taken, mended.
    void addTag(const ReadTag &tag, const AVFormatContext *container, const AVStream *audio)
    {
        for (const TagField &field : tag.fields)
            add(field.key, field.values);
        if (!tag.alsoReadByLibavformat)
            return;
        for (const AVDictionary *dictionary : {container->metadata, audio ? audio->metadata : nullptr}) {
            const AVDictionaryEntry *entry = nullptr;
            while ((entry = av_dict_get(dictionary, "", entry, AV_DICT_IGNORE_SUFFIX))) {
                if (!IsValidUtf8(entry->value))
                    add(entry->key, {entry->value});
            }
        }
    }

    // Adds the fields of a libavformat dictionary.
    void addAll(const AVDictionary *dictionary)
    {
        const AVDictionaryEntry *entry = nullptr;
        while ((entry = av_dict_get(dictionary, "", entry, AV_DICT_IGNORE_SUFFIX)))
            add(entry->key, {entry->value});
    }

    bool mended() const { return mended_; }

private:
    bool has(const std::string &name) const
    {
        const std::string lower = AsciiLowercase(name);
        return std::any_of(tags_.fields.begin(), tags_.fields.end(),
                           [&](const TagField &field) { return AsciiLowercase(field.key) == lower; });
    }

    std::string TextOf(std::string_view text)
    {
        if (IsValidUtf8(text))
            return std::string(text);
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
    const std::string count = totalField->values.front();
    fields.erase(totalField);
    const auto numberField = named(number);
    if (numberField != fields.end() && numberField->values.front().find('/') == std::string::npos)
        numberField->values.front() += "/" + count;
}

// The pictures libavformat read, as attached picture streams, for a kind TagLib does not read.
std::vector<TaggedPicture> AttachedPictures(const AVFormatContext *container)
{
    std::vector<TaggedPicture> pictures;
    for (unsigned i = 0; i < container->nb_streams; ++i) {
        const AVStream *stream = container->streams[i];
        if (!(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            continue;
        const AVDictionaryEntry *type = av_dict_get(stream->metadata, "comment", nullptr, 0);
        TaggedPicture tagged;
        tagged.frontCover = type && std::strcmp(type->value, "Cover (front)") == 0;
        tagged.picture
            = PictureFromImageBytes(std::string(reinterpret_cast<const char *>(stream->attached_pic.data),
                                                static_cast<std::size_t>(std::max(stream->attached_pic.size, 0))));
        if (tagged.picture.kind == CoverPicture::Kind::Other && tagged.picture.kindName.empty())
            tagged.picture.kindName = avcodec_get_name(stream->codecpar->codec_id);
        pictures.push_back(std::move(tagged));
    }
    return pictures;
}

// The picture to carry: the first whose type is front cover, else the first.
std::optional<CoverPicture> ChosenPicture(const std::vector<TaggedPicture> &pictures)
{
    const auto front
        = std::find_if(pictures.begin(), pictures.end(), [](const TaggedPicture &tagged) { return tagged.frontCover; });
    if (front != pictures.end())
        return front->picture;
    if (!pictures.empty())
        return pictures.front().picture;
    return std::nullopt;
}

// The picture in `path`, read as one regular file; nothing (with the reason) when it cannot be read.
std::optional<CoverPicture> ReadImageFile(const std::filesystem::path &path, std::string &problem)
{
    try {
        return PictureFromImageBytes(platform::ReadWholeFile(platform::ReadOnlyFile(path)));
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

SourceTags ReadSourceTags(const platform::ReadOnlyFile &file, const std::filesystem::path &source,
                          const AVFormatContext *container, const AVStream *audio,
                          const std::optional<std::filesystem::path> &folderCover)
{
    SourceTags tags;
    Gatherer gather(tags);
    std::vector<std::string> warnings;
    std::vector<TaggedPicture> pictures;
    const std::string codec = audio ? avcodec_get_name(audio->codecpar->codec_id) : "";
    const std::optional<TagsOfSource> found
        = ReadTagsWithTagLib(file, source.string(), container->iformat->name, codec);
    if (found) {
        for (const ReadTag &tag : found->tags) {
            gather.addTag(tag, container, audio);
            pictures.insert(pictures.end(), tag.pictures.begin(), tag.pictures.end());
        }
    } else {
        gather.addAll(container->metadata);
        if (audio)
            gather.addAll(audio->metadata);
        pictures = AttachedPictures(container);
    }
    MergeTotal(tags.fields, "track", "track_total");
    MergeTotal(tags.fields, "disc", "disc_total");

    if (gather.mended() || (found && found->mended))
        warnings.emplace_back("bytes of its tags that are not valid text were replaced with U+FFFD");
    if (std::optional<CoverPicture> own = ChosenPicture(pictures)) {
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
    if (found && !found->id3v2Problem.empty())
        warnings.push_back(found->id3v2Problem);
    for (const std::string &warning : warnings)
        tags.warning += (tags.warning.empty() ? "" : "; ") + warning;
    return tags;
}

} // namespace engine
