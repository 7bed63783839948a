// SPDX-License-Identifier: GPL-3.0-or-later
// The frame-header scan that counts what an encoder delivered: ADTS results made by ffmpeg.
#include "convert/adts_scan.h"
#include "support/media_helpers.h"
#include "test_files.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
TEST(AdtsScan, CountsTheFramesOfAnEncodedStream)
{
    QTemporaryDir folder;
    const QString wav = folder.filePath(QStringLiteral("tone.wav"));
    const QString aac = folder.filePath(QStringLiteral("tone.aac"));
    ASSERT_TRUE(WriteBytes(wav, SineWavBytes({22050, 1, 2.0})));
    ASSERT_EQ(RunProcess(QStringLiteral("ffmpeg"), {"-v", "error", "-i", wav, "-c:a", "aac", aac}).exitCode, 0);

    const AudioProbe probe = ProbeAudio(aac);
    ASSERT_TRUE(probe.ok) << probe.error.toStdString();
    const QByteArray bytes = ReadBytes(aac);
    const AdtsScan scan = ScanAdts(bytes);
    EXPECT_EQ(scan.sampleRate, 22050);
    EXPECT_EQ(scan.samples, probe.packets * 1024);
    // A stream cut inside a frame is no whole stream: none of it counts.
    EXPECT_EQ(ScanAdts(bytes.left(bytes.size() - 3)).samples, 0);
    EXPECT_EQ(ScanAdts("not audio").samples, 0);
}
} // namespace
