// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/audio/ffmpeg_error.h"

extern "C" {
#include <libavutil/error.h>
}

namespace engine {

std::string FfmpegErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

std::runtime_error FfmpegError(const std::string &what, int code)
{
    return std::runtime_error(what + ": " + FfmpegErrorText(code));
}

} // namespace engine
