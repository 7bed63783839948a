#pragma once

#include <QByteArrayView>
#include <QString>

/** What a walk over the MPEG audio frame headers of a file found. */
struct MpegAudioScan
{
    /** An ID3v2 tag is skipped; then a frame header must be followed by a second one where the first ends. */
    bool isMpegAudio = false;
    /** The sample rate of the first audio frame. */
    int sampleRate = 0;
    /** Audio frames counted, the gapless information frame not included. */
    qint64 frames = 0;
    /**
     * The samples a decoder delivers, counted at the first frame's rate (a frame at
     * another rate counts by its length in time), less the encoder delay and padding
     * that a gapless header declares.
     */
    double samples = 0;
};

/** Scans MPEG-1/2/2.5 audio (layers I to III) in memory; junk between frames is skipped. */
MpegAudioScan ScanMpegAudio(QByteArrayView bytes);

/** Scans a file's MPEG audio frames without reading the audio itself; not MPEG audio when unreadable. */
MpegAudioScan ScanMpegAudioFile(const QString &path);
