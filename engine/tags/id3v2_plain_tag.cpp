// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/tags/id3v2_plain_tag.h"

#include <algorithm>
#include <optional>

#include <taglib/id3v2header.h>
#include <taglib/id3v2synchdata.h>

namespace engine {

namespace {

constexpr char UnsynchronisedFlag = char(0x80);
constexpr char ExtendedHeaderFlag = 0x40;
constexpr char FooterFlag = 0x10;

bool IsFrameId(const TagLib::ByteVector &id)
{
    for (const char c : id) {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// Whether four bytes are a 28-bit number, seven bits in each, as ID3v2.4 writes sizes.
bool IsSynchSafe(const TagLib::ByteVector &bytes)
{
    for (const char c : bytes) {
        if (c & 0x80)
            return false;
    }
    return true;
}

unsigned IdSize(unsigned version)
{
    return version == 2 ? 3 : 4;
}

unsigned FrameHeaderSize(unsigned version)
{
    return version == 2 ? 6 : 10;
}

// Where the frames start after the extended header that opens `body`; none when it is malformed.
std::optional<unsigned> FramesStartAfterExtendedHeader(const TagLib::ByteVector &body, unsigned version)
{
    if (body.size() < 4 || (version == 4 && !IsSynchSafe(body.mid(0, 4))))
        return std::nullopt;
    // Its size counts its own four bytes in ID3v2.4 (a 28-bit number), not in ID3v2.3.
    const unsigned long size
        = version == 4 ? TagLib::ID3v2::SynchData::toUInt(body.mid(0, 4)) : 4UL + body.toUInt(0U, true);
    if (size < 4 || size > body.size())
        return std::nullopt;
    return static_cast<unsigned>(size);
}

// Whether a frame ending at `end` is followed by the tag's end, padding or another frame
// (an ID, and a size the tag has room for, the size read either way).
bool EndsWell(const TagLib::ByteVector &body, unsigned long end, unsigned version)
{
    const unsigned idSize = IdSize(version);
    const unsigned frameHeaderSize = FrameHeaderSize(version);
    if (end == body.size() || (end < body.size() && body[end] == '\0'))
        return true;
    if (end + frameHeaderSize > body.size() || !IsFrameId(body.mid(end, idSize)))
        return false;
    const unsigned long room = body.size() - end - frameHeaderSize;
    const TagLib::ByteVector sizeBytes = body.mid(end + idSize, version == 2 ? 3 : 4);
    return sizeBytes.toUInt(0U, sizeBytes.size(), true) <= room
        || (version == 4 && TagLib::ID3v2::SynchData::toUInt(sizeBytes) <= room);
}

struct FrameSize
{
    unsigned long bytes = 0;
    bool plainIn24 = false; // an ID3v2.4 frame's size written as a plain number
};

// The size of the frame whose header starts at `position`; none when no reading of it fits the tag.
std::optional<FrameSize> ReadFrameSize(const TagLib::ByteVector &body, unsigned position, unsigned version)
{
    const unsigned idSize = IdSize(version);
    const unsigned frameHeaderSize = FrameHeaderSize(version);
    const unsigned long room = body.size() - position - frameHeaderSize;
    FrameSize size;
    size.bytes = version == 2 ? body.toUInt(position + idSize, 3U, true) : body.toUInt(position + idSize, true);
    if (version == 4) {
        // ID3v2.4 sizes are 28-bit numbers; iTunes writes plain ones, taken where only they end well.
        const TagLib::ByteVector sizeBytes = body.mid(position + idSize, 4);
        const unsigned long synchSafe = TagLib::ID3v2::SynchData::toUInt(sizeBytes);
        if (IsSynchSafe(sizeBytes) && synchSafe <= room
            && EndsWell(body, position + frameHeaderSize + synchSafe, version))
            size.bytes = synchSafe;
        else if (size.bytes <= room && EndsWell(body, position + frameHeaderSize + size.bytes, version))
            size.plainIn24 = true;
        else
            return std::nullopt;
    }
    if (size.bytes > room)
        return std::nullopt;
    return size;
}

// The frames of a tag's body from `position` on, as far as they can be walked.
struct WalkedFrames
{
    TagLib::ByteVector frames; // empty ones left out, each ID3v2.4 size as a 28-bit number
    unsigned end = 0; // where the walk stopped
    bool changed = false; // a frame was left out or its size written anew
};

WalkedFrames WalkFrames(const TagLib::ByteVector &body, unsigned position, unsigned version)
{
    const unsigned idSize = IdSize(version);
    const unsigned frameHeaderSize = FrameHeaderSize(version);
    WalkedFrames walked;
    while (position + frameHeaderSize <= body.size() && body[position] != '\0'
           && IsFrameId(body.mid(position, idSize))) {
        const std::optional<FrameSize> size = ReadFrameSize(body, position, version);
        if (!size)
            break;
        walked.changed = walked.changed || size->bytes == 0 || size->plainIn24;
        if (size->bytes > 0) {
            TagLib::ByteVector frame = body.mid(position, frameHeaderSize + static_cast<unsigned>(size->bytes));
            if (size->plainIn24) {
                const TagLib::ByteVector synchSafe
                    = TagLib::ID3v2::SynchData::fromUInt(static_cast<unsigned>(size->bytes));
                for (unsigned i = 0; i < 4; ++i)
                    frame[idSize + i] = synchSafe[i];
            }
            walked.frames.append(frame);
        }
        position += frameHeaderSize + static_cast<unsigned>(size->bytes);
    }
    walked.end = position;
    return walked;
}

} // namespace

TagLib::ByteVector PlainId3v2Tag(const TagLib::ByteVector &tag)
{
    const unsigned HeaderSize = TagLib::ID3v2::Header::size();
    if (tag.size() < HeaderSize || !tag.startsWith(TagLib::ID3v2::Header::fileIdentifier()))
        return tag;
    const TagLib::ID3v2::Header header(tag.mid(0, HeaderSize));
    const unsigned version = header.majorVersion();
    // An ID3v2.2 tag with its "compression" flag (the place of 2.3's extended header) has no
    // defined form: TagLib's reading of it stands.
    if (version < 2 || version > 4 || header.tagSize() == 0 || header.tagSize() > tag.size() - HeaderSize
        || (version == 2 && header.extendedHeader()))
        return tag;
    char flags = tag[5];
    TagLib::ByteVector body = tag.mid(HeaderSize, header.tagSize());
    bool changed = false;
    if (header.unsynchronisation() && version <= 3) {
        body = TagLib::ID3v2::SynchData::decode(body);
        flags &= ~UnsynchronisedFlag;
        changed = true;
    }

    unsigned position = 0;
    if (header.extendedHeader()) {
        const std::optional<unsigned> framesStart = FramesStartAfterExtendedHeader(body, version);
        if (!framesStart)
            return tag;
        position = *framesStart;
        flags &= ~ExtendedHeaderFlag;
        changed = true;
    }

    WalkedFrames walked = WalkFrames(body, position, version);
    // After the frames comes padding; what could not be walked (a frame running past the tag,
    // bytes that are no frame) stays as it is, and TagLib reads it as it would have.
    const TagLib::ByteVector rest = body.mid(walked.end);
    if (std::any_of(rest.begin(), rest.end(), [](char c) { return c != '\0'; }))
        walked.frames.append(rest);
    if (!changed && !walked.changed)
        return tag;

    TagLib::ByteVector plain = tag.mid(0, 5);
    plain.append(static_cast<char>(flags & ~FooterFlag));
    plain.append(TagLib::ID3v2::SynchData::fromUInt(walked.frames.size()));
    plain.append(walked.frames);
    return plain;
}

} // namespace engine
