// SPDX-License-Identifier: GPL-3.0-or-later
#include "matrix_support.h"

#include "app/form1.h"
#include "filelist/file_list_model.h"
#include "convert/conversion_script.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QTemporaryDir>

#include <memory>

bool MatrixMedia::make(const QString &folder)
{
    stereoMp3 = folder + QStringLiteral("/stereo.mp3");
    monoMp3 = folder + QStringLiteral("/mono.mp3");
    // The paths are set before anything is written, and the && chain stops at the first write or
    // encode that fails.
    return WriteBytes(folder + QStringLiteral("/stereo.wav"), SineWavBytes(Stereo))
        && WriteBytes(folder + QStringLiteral("/mono.wav"), SineWavBytes(Mono))
        && EncodeMp3(folder + QStringLiteral("/stereo.wav"), stereoMp3)
        && EncodeMp3(folder + QStringLiteral("/mono.wav"), monoMp3);
}

FileSnapshot::FileSnapshot(const QStringList &paths)
{
    for (const QString &path : paths)
        bytes_.insert(path, ReadBytes(path));
}

QString FileSnapshot::changed() const
{
    // QMap iterates in key order, so "first changed" means the alphabetically first path; a file
    // that no longer opens counts as changed.
    for (auto it = bytes_.cbegin(); it != bytes_.cend(); ++it) {
        QFile file(it.key());
        if (!file.open(QIODevice::ReadOnly) || file.readAll() != it.value())
            return it.key();
    }
    return {};
}

void OnEachItem(Form1 &form, std::function<void(int index)> action)
{
    auto *bar = form.findChild<QProgressBar *>(QStringLiteral("ProgressBar1"));
    // Only the next run: its end puts the bar back to 0.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(bar, &QProgressBar::valueChanged, &form, [&form, action, connection](int value) {
        // A bar value of 0 marks the end of the run, so only one run is reported.
        if (value == 0) {
            QObject::disconnect(*connection);
            return;
        }
        const int count = form.fileList().count();
        Q_ASSERT(count <= 100);
        // The bar's percentage becomes an item count: with 3 items and the bar at 67, qRound(2.01)
        // gives 2.
        action(qRound(value * count / 100.0));
    });
}

bool PlantStubTools(const QString &temp, const QString &result)
{
    // The script calls "./lame --decode in out" and "./aacenc in.wav".
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // ${1%.wav} strips the suffix, so "in.wav" leads aacenc to copy the result to "in.aac".
    const QByteArray copy = "#!/bin/sh\ncp " + PosixShellQuoted(result).toUtf8() + " \"${1%.wav}.aac\"\n";
    // lame's third argument is the output of "--decode in out"; it only gets the four bytes RIFF.
    return WriteBytes(temp + QStringLiteral("/lame"), "#!/bin/sh\nprintf RIFF > \"$3\"\n")
        && WriteBytes(temp + QStringLiteral("/aacenc"), copy)
        && QFile::setPermissions(temp + QStringLiteral("/lame"), owner)
        && QFile::setPermissions(temp + QStringLiteral("/aacenc"), owner);
}

qint64 DecodedFrames(const QString &mp3, int channels)
{
    QTemporaryDir scratch;
    const QString wav = scratch.filePath(QStringLiteral("decoded.wav"));
    if (!DecodeMp3(mp3, wav))
        return -1;
    // lame writes a plain 44-byte header before 16-bit samples.
    return (QFileInfo(wav).size() - 44) / (2 * channels);
}

QByteArray Id3TagWithPicture(int pictureBytes)
{
    // ID3v2 header sizes are syncsafe, with 7 bits per byte, while v2.3 frame sizes use all 8: 200
    // becomes 00 00 01 48 when syncsafe.
    auto bigEndian = [](quint32 value, bool syncSafe) {
        const int shift = syncSafe ? 7 : 8;
        const quint32 mask = syncSafe ? 0x7f : 0xff;
        QByteArray bytes(4, '\0');
        for (int i = 3; i >= 0; --i, value >>= shift)
            bytes[i] = char(value & mask);
        return bytes;
    };
    // A JPEG start followed by filler stands in for the picture; nothing decodes it.
    QByteArray picture("\xff\xd8\xff\xe0", 4);
    // pictureBytes includes the four JPEG start bytes.
    picture.append(QByteArray(pictureBytes - picture.size(), '\x5a'));
    QByteArray body;
    body.append('\0'); // text encoding of the description: Latin-1
    body.append("image/jpeg", 11); // MIME type and its terminator
    body.append('\x03'); // picture type: front cover
    body.append("cover", 6); // description and its terminator
    body.append(picture);
    // Frame header: ID, body size without the 10-byte header, and two zero flag bytes.
    QByteArray frame = QByteArray("APIC") + bigEndian(quint32(body.size()), false) + QByteArray(2, '\0') + body;
    // The tag header is "ID3", version 3.0, no flags, and the syncsafe size of everything after
    // its own 10 bytes.
    return QByteArray("ID3\x03\x00\x00", 6) + bigEndian(quint32(frame.size()), true) + frame;
}

QList<FailedItem> FailedAs(const QStringList &sources, const QString &reason)
{
    QList<FailedItem> failed;
    // Gives one entry per source in the given order, keeping any duplicates.
    for (const QString &source : sources)
        failed << FailedItem{source, reason};
    return failed;
}
