// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "media_helpers.h"

#include <QString>
#include <QStringList>

/** Empty when the file is AAC with the tone's format and length, else what is wrong. */
QString ConversionProblem(const QString &aac, const SineWav &tone);
/** Empty when the file is AAC with the tone's format and about the given number of frames. */
QString ConversionProblem(const QString &aac, const SineWav &tone, qint64 frames);

/** Every entry of a folder, hidden ones included, sorted by name. */
QStringList EntriesOf(const QString &folder);
/** Every file below `folder`, hidden ones included, relative to it and sorted. */
QStringList FilesBelow(const QString &folder);

/** Copies a file, creating the target's folder first; false when it cannot. */
bool Copy(const QString &from, const QString &to);

/**
 * Empty when the file is AAC-LC at the source's sample rate (or `sampleRate` when not 0, for a
 * source whose rate changes) and channel count, whose packets (1024 samples each) are within
 * two of what FFmpeg decodes from the source, else what is wrong.
 */
QString ResultProblem(const QString &aac, const QString &source, int sampleRate = 0);
