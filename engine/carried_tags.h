// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/source_tags.h"

struct AVFormatContext;
struct AVStream;

namespace engine {

/**
 * Hands a source's tags to the MP4 muxer before its header is written: the common fields as its
 * metadata (it writes them as iTunes atoms), and the cover as an attached picture stream, its
 * JPEG or PNG bytes as they are. Returns the cover's stream in `output`, or nullptr.
 */
AVStream *CarryTags(const SourceTags &tags, AVFormatContext *output);

/** The fields the MP4 muxer has no atom for, to be written as free-form atoms. */
TagFields FreeformFields(const SourceTags &tags);

/** Writes the cover picture into `cover`, the stream CarryTags added, after the header. */
int WriteCover(const SourceTags &tags, AVFormatContext *output, const AVStream *cover);

} // namespace engine
