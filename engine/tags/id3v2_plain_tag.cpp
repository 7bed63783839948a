// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/tags/id3v2_plain_tag.h"

#include <algorithm>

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
        if (body.size() < 4 || (version == 4 && !IsSynchSafe(body.mid(0, 4))))
            return tag;
        // Its size counts its own four bytes in ID3v2.4 (a 28-bit number), not in ID3v2.3.
        const unsigned long size
            = version == 4 ? TagLib::ID3v2::SynchData::toUInt(body.mid(0, 4)) : 4UL + body.toUInt(0U, true);
        if (size < 4 || size > body.size())
            return tag;
        position = static_cast<unsigned>(size);
        flags &= ~ExtendedHeaderFlag;
        changed = true;
    }

    const unsigned idSize = version == 2 ? 3 : 4;
    const unsigned frameHeaderSize = version == 2 ? 6 : 10;
    // Whether a frame ending at `end` is followed by the tag's end, padding or another frame
    // (an ID, and a size the tag has room for, the size read either way).
    const auto endsWell = [&](unsigned long end) {
        if (end == body.size() || (end < body.size() && body[end] == '\0'))
            return true;
        if (end + frameHeaderSize > body.size() || !IsFrameId(body.mid(end, idSize)))
            return false;
        const unsigned long room = body.size() - end - frameHeaderSize;
        const TagLib::ByteVector sizeBytes = body.mid(end + idSize, version == 2 ? 3 : 4);
        return sizeBytes.toUInt(0U, sizeBytes.size(), true) <= room
            || (version == 4 && TagLib::ID3v2::SynchData::toUInt(sizeBytes) <= room);
    };
    TagLib::ByteVector frames;
    while (position + frameHeaderSize <= body.size() && body[position] != '\0'
           && IsFrameId(body.mid(position, idSize))) {
        const unsigned long room = body.size() - position - frameHeaderSize;
        unsigned long size
            = version == 2 ? body.toUInt(position + idSize, 3U, true) : body.toUInt(position + idSize, true);
        bool plainSizeIn24 = false;
        if (version == 4) {
            // ID3v2.4 sizes are 28-bit numbers; iTunes writes plain ones, taken where only they end well.
            const TagLib::ByteVector sizeBytes = body.mid(position + idSize, 4);
            const unsigned long synchSafe = TagLib::ID3v2::SynchData::toUInt(sizeBytes);
            if (IsSynchSafe(sizeBytes) && synchSafe <= room && endsWell(position + frameHeaderSize + synchSafe))
                size = synchSafe;
            else if (size <= room && endsWell(position + frameHeaderSize + size))
                plainSizeIn24 = true;
            else
                break;
        }
        if (size > room)
            break;
        changed = changed || size == 0 || plainSizeIn24;
        if (size > 0) {
            TagLib::ByteVector frame = body.mid(position, frameHeaderSize + static_cast<unsigned>(size));
            if (plainSizeIn24) {
                const TagLib::ByteVector synchSafe = TagLib::ID3v2::SynchData::fromUInt(static_cast<unsigned>(size));
                for (unsigned i = 0; i < 4; ++i)
                    frame[idSize + i] = synchSafe[i];
            }
            frames.append(frame);
        }
        position += frameHeaderSize + static_cast<unsigned>(size);
    }
    // After the frames comes padding; what could not be walked (a frame running past the tag,
    // bytes that are no frame) stays as it is, and TagLib reads it as it would have.
    const TagLib::ByteVector rest = body.mid(position);
    if (std::any_of(rest.begin(), rest.end(), [](char c) { return c != '\0'; }))
        frames.append(rest);
    if (!changed)
        return tag;

    TagLib::ByteVector plain = tag.mid(0, 5);
    plain.append(static_cast<char>(flags & ~FooterFlag));
    plain.append(TagLib::ID3v2::SynchData::fromUInt(frames.size()));
    plain.append(frames);
    return plain;
}

} // namespace engine
