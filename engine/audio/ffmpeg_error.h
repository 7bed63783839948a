// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/conversion_failure.h"

#include <string>
#include <system_error>

namespace engine {

/** FFmpeg's description of one of its error codes. */
std::string FfmpegErrorText(int code);

/** The system's code inside an FFmpeg error code that carries one (AVERROR(errno)); none for FFmpeg's own. */
std::error_code SystemCodeOf(int code);

/** A failure of the FFmpeg call `what`, with FFmpeg's description of `code`. */
ConversionFailure FfmpegError(const std::string &what, int code, FailureKind kind = FailureKind::Other);

/**
 * A failure to read the source's bytes through FFmpeg: unreadable when the system refused the
 * read, damaged when the demuxer found the bytes it read unusable.
 */
ConversionFailure SourceReadFailure(int code);

} // namespace engine
