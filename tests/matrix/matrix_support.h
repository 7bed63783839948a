// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "convert/run_report.h"
#include "support/media_helpers.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

class Form1;

/** The short tones the matrix converts, as MP3 files in one folder. */
struct MatrixMedia
{
    static constexpr SineWav Stereo{44100, 2, 3.0};
    static constexpr SineWav Mono{22050, 1, 2.0};

    /** Writes the two tones' WAV and MP3 files into the folder; false when lame fails. */
    bool make(const QString &folder);

    QString stereoMp3;
    QString monoMp3;
};

/** The bytes of every file named, to show later that none of them changed. */
class FileSnapshot
{
public:
    explicit FileSnapshot(const QStringList &paths);
    /** Empty when every file still has the bytes it had, else the first that changed. */
    QString changed() const;

private:
    QMap<QString, QByteArray> bytes_;
};

/**
 * Calls action(index) when the next run reaches each item, before it reads the item: the progress
 * bar moves at that moment, to the index over the list's count as it then stands (at most 100
 * items). An item whose share of the list is that of the one before (files added in between:
 * 1 of 2, then 2 of 4) leaves the bar still and is not reported.
 */
void OnEachItem(Form1 &form, std::function<void(int index)> action);

/**
 * Puts stand-ins for the two tools into the TEMP folder, where the run uses them
 * instead of the embedded ones: the decoder writes a small WAV-named file and the
 * encoder copies the given result, both at once.
 */
bool PlantStubTools(const QString &temp, const QString &result);

/** The sample frames of the WAV file lame makes of an MP3 file; -1 when it makes none. */
qint64 DecodedFrames(const QString &mp3, int channels);

/** An ID3v2.3 tag holding one APIC (album art) frame of the given picture size. */
QByteArray Id3TagWithPicture(int pictureBytes);

/** The closing message's entries for sources that all failed for one reason. */
QList<FailedItem> FailedAs(const QStringList &sources, const QString &reason);
