// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct AVDictionary;
struct AVFormatContext;
struct AVStream;

namespace engine {

/**
 * Copies a source's tags into an output muxer before its header is written: the text fields
 * libavformat read from ID3v1, ID3v2 or APE tags, under the names the MP4 muxer writes (APE's
 * "Year" and "Album Artist" spelled as ID3's), and the front cover as an attached picture stream,
 * its JPEG or PNG bytes as they are. Returns the cover's stream in `output`, or nullptr.
 */
AVStream *CarryTags(const AVFormatContext *source, AVFormatContext *output);

/** Writes the cover picture of `source` into `cover`, the stream CarryTags added, after the header. */
int WriteCover(const AVFormatContext *source, AVFormatContext *output, const AVStream *cover);

} // namespace engine
