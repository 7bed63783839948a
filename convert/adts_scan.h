// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>

/** What a walk over the frame headers of an ADTS (raw AAC) stream found. */
struct AdtsScan
{
    int sampleRate = 0;
    /** Samples per channel in its frames; none unless they fill the stream to its end (engine::CountAdtsFrames). */
    qint64 samples = 0;
};

AdtsScan ScanAdts(QByteArrayView bytes);
/** Scans a file; nothing found when it cannot be read. */
AdtsScan ScanAdtsFile(const QString &path);
