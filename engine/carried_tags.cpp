// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/carried_tags.h"

#include <cstring>
#include <new>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace engine {

AVStream *CarryTags(const SourceTags &tags, AVFormatContext *output)
{
    // Fields IsCommonTagName accepts become muxer metadata; FreeformFields returns just the
    // others, so each field goes one way.
    for (const TagField &field : tags.fields) {
        if (IsCommonTagName(field.key))
            av_dict_set(&output->metadata, field.key.c_str(), field.value.c_str(), 0);
    }
    if (!tags.cover)
        return nullptr;
    // The new stream belongs to output; nullptr here means allocation failed.
    AVStream *picture = avformat_new_stream(output, nullptr);
    if (!picture)
        throw std::bad_alloc();
    picture->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    picture->codecpar->codec_id = tags.cover->kind == CoverPicture::Kind::Png ? AV_CODEC_ID_PNG : AV_CODEC_ID_MJPEG;
    picture->codecpar->width = tags.cover->width;
    picture->codecpar->height = tags.cover->height;
    // Marks the stream as a cover rather than video, so its single packet is taken as the picture.
    picture->disposition = AV_DISPOSITION_ATTACHED_PIC;
    picture->time_base = AVRational{1, 90000};
    return picture;
}

TagFields FreeformFields(const SourceTags &tags)
{
    TagFields freeform;
    for (const TagField &field : tags.fields) {
        if (!IsCommonTagName(field.key))
            freeform.push_back(field);
    }
    return freeform;
}

int WriteCover(const SourceTags &tags, AVFormatContext *output, const AVStream *cover)
{
    AVPacket *packet = av_packet_alloc();
    // Reads tags.cover without checking it, so it must be set, as it is whenever CarryTags
    // returned a stream.
    if (!packet || av_new_packet(packet, static_cast<int>(tags.cover->bytes.size())) < 0) {
        // av_packet_free accepts a null packet, so both failures clean up and throw alike.
        av_packet_free(&packet);
        throw std::bad_alloc();
    }
    std::memcpy(packet->data, tags.cover->bytes.data(), tags.cover->bytes.size());
    packet->flags |= AV_PKT_FLAG_KEY;
    packet->stream_index = cover->index;
    packet->pts = packet->dts = 0;
    const int result = av_write_frame(output, packet);
    av_packet_free(&packet);
    // The result of av_write_frame, 0 or a negative AVERROR code, is left to the caller.
    return result;
}

} // namespace engine
