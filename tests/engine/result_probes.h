// SPDX-License-Identifier: GPL-3.0-or-later
// What FFmpeg's tools read from a result: its packets, its decode, its declared length, its tags
// and its cover.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

/** The AAC packets of a file's audio stream, as its container holds them, one after another. */
QByteArray AudioPackets(const QString &file);
/** What FFmpeg decodes from a file, as 16-bit samples. */
QByteArray Decoded(const QString &file);
/** The audio stream's declared length and where it starts, as the edit list gives them. */
QString DeclaredSpan(const QString &file);
/** What ffprobe reads from a file: its format tags, each as "key=value". */
QStringList FormatTags(const QString &file);
/** The streams of a file as ffprobe names their codecs, e.g. "aac,mjpeg". */
QString Codecs(const QString &file);
/** The attached picture of a file, as its bytes; empty when it has none. */
QByteArray CoverBytes(const QString &file);
