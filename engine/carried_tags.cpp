// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/carried_tags.h"

#include <new>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
#include <libavutil/dict.h>
}

namespace engine {

namespace {

// APE and Vorbis-style names for the fields the MP4 muxer knows by ID3's names.
const char *MuxerKey(const char *key)
{
    struct Alias
    {
        const char *from;
        const char *to;
    };
    static constexpr Alias aliases[] = {
        {"year", "date"},         {"album artist", "album_artist"}, {"albumartist", "album_artist"},
        {"tracknumber", "track"}, {"discnumber", "disc"},
    };
    for (const Alias &alias : aliases) {
        if (av_strcasecmp(key, alias.from) == 0)
            return alias.to;
    }
    return key;
}

// The source's front cover: an attached picture in JPEG or PNG.
const AVStream *CoverOf(const AVFormatContext *source)
{
    for (unsigned i = 0; i < source->nb_streams; ++i) {
        const AVStream *stream = source->streams[i];
        const AVCodecID codec = stream->codecpar->codec_id;
        if ((stream->disposition & AV_DISPOSITION_ATTACHED_PIC) && stream->attached_pic.size > 0
            && (codec == AV_CODEC_ID_MJPEG || codec == AV_CODEC_ID_PNG))
            return stream;
    }
    return nullptr;
}

} // namespace

AVStream *CarryTags(const AVFormatContext *source, AVFormatContext *output)
{
    const AVDictionaryEntry *entry = nullptr;
    while ((entry = av_dict_get(source->metadata, "", entry, AV_DICT_IGNORE_SUFFIX))) {
        if (!av_dict_get(output->metadata, MuxerKey(entry->key), nullptr, 0))
            av_dict_set(&output->metadata, MuxerKey(entry->key), entry->value, 0);
    }
    const AVStream *cover = CoverOf(source);
    if (!cover)
        return nullptr;
    AVStream *picture = avformat_new_stream(output, nullptr);
    if (!picture || avcodec_parameters_copy(picture->codecpar, cover->codecpar) < 0)
        throw std::bad_alloc();
    picture->codecpar->codec_tag = 0;
    picture->disposition = AV_DISPOSITION_ATTACHED_PIC;
    picture->time_base = AVRational{1, 90000};
    return picture;
}

int WriteCover(const AVFormatContext *source, AVFormatContext *output, const AVStream *cover)
{
    AVPacket *packet = av_packet_clone(&CoverOf(source)->attached_pic);
    if (!packet)
        throw std::bad_alloc();
    packet->stream_index = cover->index;
    packet->pts = packet->dts = 0;
    const int result = av_write_frame(output, packet);
    av_packet_free(&packet);
    return result;
}

} // namespace engine
