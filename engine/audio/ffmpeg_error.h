// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>

namespace engine {

/** FFmpeg's description of one of its error codes. */
std::string FfmpegErrorText(int code);

/** A failure of the FFmpeg call `what`, with FFmpeg's description of `code`. */
std::runtime_error FfmpegError(const std::string &what, int code);

} // namespace engine
