// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <taglib/rifffile.h>

#include <string>

namespace engine {

/**
 * The chunks of a WAV (RIFF, little-endian) or AIFF (big-endian) file as TagLib walks them, for
 * the chunks TagLib's own WAV and AIFF readers do not hand over: an ID3v2 tag read with a frame
 * factory of our choosing, and AIFF's text chunks (NAME, AUTH, ANNO, "(c) ").
 */
class RiffChunks : public TagLib::RIFF::File
{
public:
    RiffChunks(TagLib::IOStream *stream, bool bigEndian);

    unsigned count() const { return chunkCount(); }
    std::string name(unsigned i) const;
    unsigned offset(unsigned i) const { return chunkOffset(i); }
    TagLib::ByteVector data(unsigned i) { return chunkData(i); }

    TagLib::Tag *tag() const override { return nullptr; }
    TagLib::AudioProperties *audioProperties() const override { return nullptr; }
    bool save() override { return false; }
};

} // namespace engine
