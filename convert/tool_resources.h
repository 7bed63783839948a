#pragma once

#include "platform/path_style.h"

#include <QByteArray>
#include <QString>

/** Resource ids of the two tool programs the application carries. */
namespace ToolResource {
inline constexpr int Lame = 101;   ///< the MP3 decoder
inline constexpr int Aacenc = 102; ///< the AAC encoder
} // namespace ToolResource

/** The whole program image of an embedded tool; AppError 326 for an unknown id. */
QByteArray LoadToolResource(int id);

/**
 * Puts a tool program at path unless something of that name is there already: the
 * image is written byte for byte and made executable for its owner alone (0700).
 */
void StageTool(const QByteArray &image, const QString &path);

/** Stages both tools into the TEMP folder under the style's file names, decoder first. */
void StageTools(const QString &tempFolder, PathStyle style = NativePathStyle);
