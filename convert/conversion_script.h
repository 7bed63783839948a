// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/path_style.h"

#include <QString>

/** The fixed names of the conversion's files in the TEMP folder. */
namespace TempName {
inline constexpr char AudioMp3[] = "audio.mp3"; ///< the staged source
inline constexpr char AudioNfo[] = "audio.nfo"; ///< the completion marker, removed by the script
inline constexpr char AudioWav[] = "audio.wav"; ///< the decoded audio
inline constexpr char AudioAac[] = "audio.aac"; ///< the encoder's result
inline constexpr char RunLock[] = "tallowmere.lock"; ///< locked by the run using the folder, removed after it
inline constexpr char FailedList[] = "tallowmere-not-converted.txt"; ///< every item the last run could not convert
} // namespace TempName

/** "mp32acc.bat" in Windows style, "mp32acc.sh" in POSIX style. */
QString ScriptFileName(PathStyle style = NativePathStyle);
/** The decoder's file name: "lame.exe" or "lame". */
QString LameFileName(PathStyle style = NativePathStyle);
/** The encoder's file name: "aacenc.exe" or "aacenc". */
QString AacencFileName(PathStyle style = NativePathStyle);

/** The TEMP folder, the style's separator and the name, the folder taken unchanged. */
QString TempFilePath(const QString &tempFolder, const QString &name, PathStyle style = NativePathStyle);

/** The text as one word for /bin/sh: in single quotes, each ' written as '\''. */
QString PosixShellQuoted(const QString &text);

/**
 * The four-line script that decodes audio.mp3 to audio.wav, encodes it to audio.aac,
 * then removes the marker audio.nfo and audio.wav. Windows style: a batch file whose
 * paths are in double quotes, lines joined with CR LF. POSIX style: a /bin/sh script
 * run in the TEMP folder, the tools called as ./lame and ./aacenc, every path quoted
 * so that no character of the folder name can change a command, each line ended by LF.
 */
QString ConversionScriptText(const QString &tempFolder, PathStyle style = NativePathStyle);
