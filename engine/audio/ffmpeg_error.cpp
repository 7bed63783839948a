// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/audio/ffmpeg_error.h"

extern "C" {
#include <libavutil/error.h>
}

namespace engine {

namespace {

// FFmpeg's own codes are tags far below any errno it passes on negated.
constexpr int HighestErrno = 4095;

} // namespace

std::string FfmpegErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

std::error_code SystemCodeOf(int code)
{
    // AVUNERROR negates the code, so AVERROR(ENOSPC) gives back ENOSPC; FFmpeg's own tag codes and
    // non-negative results land outside 1 to 4095 and map to an empty error_code, which tests
    // false.
    const int error = AVUNERROR(code);
    return error > 0 && error <= HighestErrno ? std::error_code(error, std::generic_category()) : std::error_code();
}

ConversionFailure FfmpegError(const std::string &what, int code, FailureKind kind)
{
    return ConversionFailure(kind, what + ": " + FfmpegErrorText(code), SystemCodeOf(code));
}

ConversionFailure SourceReadFailure(int code)
{
    const std::error_code system = SystemCodeOf(code);
    // An empty system code, such as FFmpeg's invalid-data tag, means the bytes were read but
    // unusable, so the source counts as damaged rather than unreadable.
    return ConversionFailure(system ? FailureKind::SourceUnreadable : FailureKind::SourceDamaged,
                             "cannot read the file: " + FfmpegErrorText(code), system);
}

} // namespace engine
