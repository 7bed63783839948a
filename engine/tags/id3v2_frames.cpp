// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/tags/id3v2_frames.h"

#include "engine/tags/tag_text.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v1genres.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/unknownframe.h>

#include <algorithm>
#include <cctype>
#include <string_view>

namespace engine {

namespace {

// TagLib 1.13 names the frame header's class only to its own classes: its type is taken from
// the function that is overridden.
struct OpenFactory : TagLib::ID3v2::FrameFactory
{
    using FrameFactory::updateFrame;
};
template<typename Member> struct ParameterOf;
template<typename Result, typename Class, typename Parameter> struct ParameterOf<Result (Class::*)(Parameter) const>
{
    using Type = Parameter;
};
using FrameHeader = ParameterOf<decltype(&OpenFactory::updateFrame)>::Type;

// Whether a frame's header says it is encrypted. TagLib 1.13 shows a frame's header to its own
// classes only: a pointer to the member, named through a class derived from Frame, reaches it.
struct FrameHeaderAccess : TagLib::ID3v2::Frame
{
    static bool Encrypted(const TagLib::ID3v2::Frame &frame)
    {
        return (frame.*(&FrameHeaderAccess::header))()->encryption();
    }
};

class TextKeepingFactory : public TagLib::ID3v2::FrameFactory
{
public:
    TextKeepingFactory() = default;
    ~TextKeepingFactory() override = default;

protected:
    // Called with each frame's header before TagLib picks the class that parses it; false makes
    // it an UnknownFrame, which keeps the frame's bytes.
    bool updateFrame(FrameHeader header) const override
    {
        if (!FrameFactory::updateFrame(header))
            return false; // ID3v2.3 frames ID3v2.4 dropped (TDAT, TIME, ...): kept as bytes too
        const TagLib::ByteVector id = header->frameID();
        return !(id.startsWith("T") || id == "COMM" || id == "USLT");
    }
};

// The names libavformat gives ID3v2.4 text frames (TagLib has renamed older frames to these);
// a frame not listed keeps its ID (TBPM).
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
    {"TSOP", "artist-sort"}, {"TSOT", "title-sort"},
};

std::string FrameNameOf(const std::string &id)
{
    for (const FrameName &name : FrameNames) {
        if (id == name.id)
            return name.name;
    }
    return id;
}

enum Encoding : unsigned char {
    Latin1 = 0,
    Utf16 = 1, // with a byte-order mark, or without one
    Utf16BigEndian = 2,
    Utf8 = 3,
};

// The next string of `encoding` in `body`, which is moved past it and its terminator.
std::string_view NextString(std::string_view &body, unsigned char encoding)
{
    const bool wide = encoding == Utf16 || encoding == Utf16BigEndian;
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

std::string Decoded(std::string_view text, unsigned char encoding, bool &mended)
{
    switch (encoding) {
    case Latin1: return Latin1ToUtf8(text);
    case Utf16: return Utf16ToUtf8(text, mended);
    case Utf16BigEndian: return Utf16ToUtf8("\xFE\xFF" + std::string(text), mended);
    default:
        if (IsValidUtf8(text))
            return std::string(text);
        mended = true;
        return ReplaceInvalidUtf8(text);
    }
}

// Every string of a text frame's body, after its encoding byte and, in COMM and USLT, the language.
std::vector<std::string> Strings(std::string_view body, bool language, bool &mended)
{
    std::vector<std::string> strings;
    if (body.empty() || static_cast<unsigned char>(body[0]) > Utf8)
        return strings; // an encoding ID3v2 does not define: not text that can be read
    const auto encoding = static_cast<unsigned char>(body[0]);
    body.remove_prefix(1);
    if (language)
        body.remove_prefix(std::min<std::size_t>(3, body.size()));
    while (!body.empty())
        strings.push_back(Decoded(NextString(body, encoding), encoding, mended));
    return strings;
}

std::vector<std::string> NonEmpty(std::vector<std::string> strings)
{
    std::erase_if(strings, [](const std::string &text) { return text.empty(); });
    return strings;
}

bool AllDigits(std::string_view text, std::size_t count)
{
    return text.size() == count
        && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// A genre given as its number in the ID3v1 list ("(17)", "(17)Rock" or "17"), by its name there.
std::string GenreName(const std::string &genre)
{
    const std::size_t start = genre.starts_with('(') ? 1 : 0;
    std::size_t end = start;
    while (end < genre.size() && std::isdigit(static_cast<unsigned char>(genre[end])))
        ++end;
    const bool numbered = end > start && end - start <= 3
        && (start == 1 ? end < genre.size() && genre[end] == ')' : end == genre.size());
    if (!numbered)
        return genre;
    const TagLib::String name = TagLib::ID3v1::genre(std::stoi(genre.substr(start, end - start)));
    return name.isEmpty() ? genre : name.to8Bit(true);
}

TagField *Named(TagFields &fields, const std::string &name)
{
    const auto found
        = std::find_if(fields.begin(), fields.end(), [&](const TagField &field) { return field.key == name; });
    return found == fields.end() ? nullptr : &*found;
}

// An ID3v2.3 year ("2004") with its day ("3112", TDAT) and time ("2359", TIME) as one date,
// "2004-12-31 23:59", as libavformat joins them.
void JoinDate(TagFields &fields)
{
    TagField *date = Named(fields, "date");
    TagField *day = Named(fields, "TDAT");
    if (!day)
        day = Named(fields, "TDA");
    if (!date || !day || date->values.empty() || day->values.empty() || !AllDigits(date->values[0], 4)
        || !AllDigits(day->values[0], 4))
        return;
    const std::string dayText = day->values[0];
    std::string joined = date->values[0] + "-" + dayText.substr(2, 2) + "-" + dayText.substr(0, 2);
    TagField *time = Named(fields, "TIME");
    if (!time)
        time = Named(fields, "TIM");
    if (time && !time->values.empty() && AllDigits(time->values[0], 4))
        joined += " " + time->values[0].substr(0, 2) + ":" + time->values[0].substr(2, 2);
    date->values = {joined};
    std::erase_if(fields, [](const TagField &field) {
        return field.key == "TDAT" || field.key == "TDA" || field.key == "TIME" || field.key == "TIM";
    });
}

void AddTextFrame(const std::string &id, std::string_view body, TagFields &fields, bool &mended)
{
    const bool comment = id == "COMM";
    const bool lyrics = id == "USLT";
    std::vector<std::string> strings = Strings(body, comment || lyrics, mended);
    if (strings.empty())
        return;
    if (comment || lyrics || id == "TXXX") {
        const std::string description = strings.front();
        std::vector<std::string> values = NonEmpty({strings.begin() + 1, strings.end()});
        if (comment || lyrics) // one text after the description
            values.resize(std::min<std::size_t>(values.size(), 1));
        const std::string name = lyrics ? "lyrics"
            : comment                   ? (description.empty() ? "comment" : description)
                                        : description;
        if (!name.empty() && !values.empty())
            fields.push_back({name, std::move(values)});
        return;
    }
    std::vector<std::string> values = NonEmpty(std::move(strings));
    if (id == "TCON")
        std::transform(values.begin(), values.end(), values.begin(), GenreName);
    if (!values.empty())
        fields.push_back({FrameNameOf(id), std::move(values)});
}

TaggedPicture PictureOf(const TagLib::ID3v2::AttachedPictureFrame &frame)
{
    const TagLib::ByteVector bytes = frame.picture();
    TaggedPicture tagged;
    tagged.frontCover = frame.type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover;
    tagged.picture = PictureFromImageBytes(std::string(bytes.data(), bytes.size()));
    if (tagged.picture.kind == CoverPicture::Kind::Other && tagged.picture.kindName.empty()) {
        const std::string type = frame.mimeType().to8Bit(true);
        tagged.picture.kindName = type == "-->" ? "a link to a picture" : type;
    }
    return tagged;
}

} // namespace

TagLib::ID3v2::FrameFactory *TextKeepingFrameFactory()
{
    static TextKeepingFactory factory;
    return &factory;
}

ReadTag ReadId3v2Tag(const TagLib::ID3v2::Tag &tag, bool &mended)
{
    ReadTag read;
    for (const TagLib::ID3v2::Frame *frame : tag.frameList()) {
        if (const auto *picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame *>(frame)) {
            read.pictures.push_back(PictureOf(*picture));
            continue;
        }
        const auto *kept = dynamic_cast<const TagLib::ID3v2::UnknownFrame *>(frame);
        const TagLib::ByteVector id = frame->frameID();
        if (!kept || !(id.startsWith("T") || id == "COMM" || id == "USLT"))
            continue; // a frame of another kind: links, counters, private data
        if (FrameHeaderAccess::Encrypted(*frame))
            continue; // TagLib keeps an encrypted frame's bytes as they are: no text to read
        const TagLib::ByteVector body = kept->data();
        AddTextFrame(std::string(id.data(), id.size()), std::string_view(body.data(), body.size()), read.fields,
                     mended);
    }
    if (tag.header()->majorVersion() < 4)
        JoinDate(read.fields);
    return read;
}

} // namespace engine
