// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "convert/installed_decoder.h"
#include "convert/staged_file.h"
#include "platform/path_style.h"

#include <QByteArray>
#include <QString>

/**
 * Resource ids of the tool programs the application carries: our AAC encoder. The MP3
 * decoder is copied from the installed lame (convert/installed_decoder.h); 101 stays free
 * for it in a Windows build, which has no package manager to bring it (convert/CMakeLists.txt).
 */
namespace ToolResource {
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

/**
 * Stages both tools into the TEMP folder under the style's file names, decoder first: the
 * decoder copied from the installed program at decoderSource (LoadInstalledDecoder, whose
 * AppError stops the staging before anything is written), the encoder from its resource.
 * Foreign when either is.
 */
StagedFile StageTools(const QString &tempFolder, PathStyle style = NativePathStyle,
                      const QString &decoderSource = QLatin1String(InstalledLamePath));
