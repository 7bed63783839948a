// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "convert/staged_file.h"
#include "platform/path_style.h"

#include <QByteArray>
#include <QString>

/** Resource ids of the two tool programs the application carries. */
namespace ToolResource {
inline constexpr int Lame = 101; ///< the MP3 decoder
inline constexpr int Aacenc = 102; ///< the AAC encoder
} // namespace ToolResource

/** The whole program image of an embedded tool; AppError 326 for an unknown id. */
QByteArray LoadToolResource(int id);

/**
 * Puts a tool program at path. A tool already there is used as it is when it passes
 * the trust rule (IsTrustedToRun); anything else there is replaced. The image is
 * written byte for byte and made executable for its owner alone (0700). Foreign when
 * an untrusted entry could not be replaced; AppError when no tool can be written.
 */
StagedFile StageTool(const QByteArray &image, const QString &path);

/** Stages both tools into the TEMP folder under the style's file names, decoder first; Foreign when either is. */
StagedFile StageTools(const QString &tempFolder, PathStyle style = NativePathStyle);
