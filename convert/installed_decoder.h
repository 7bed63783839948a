// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

/**
 * The MP3 decoder that a run stages: the lame program of the Debian package lame, copied
 * when each run starts, so that Debian's fixes to it reach users without a new build.
 */
inline constexpr char InstalledLamePath[] = "/usr/bin/lame";

/** The error number of a decoder that is missing or not trusted. */
inline constexpr int DecoderUnusable = 327;

/**
 * The whole program image of the installed decoder at the path (ReadSystemProgram's trust
 * rule); AppError DecoderUnusable naming the path and why, when it is missing or not trusted.
 */
QByteArray LoadInstalledDecoder(const QString &path = QLatin1String(InstalledLamePath));
