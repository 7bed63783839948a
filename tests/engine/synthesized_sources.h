// SPDX-License-Identifier: GPL-3.0-or-later
// A test's own folder of sources made at test time, the way other programs make them (lame and
// ffmpeg), and the engine's conversion of one with its tags.
#pragma once

#include "engine/conversion.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

/** `file` as the engine takes a path: its bytes as the file system names it. */
std::filesystem::path Path(const QString &file);

class SynthesizedSources : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

    QString path(const QString &name) const { return folder_.filePath(name); }

    /** Runs ffmpeg with `arguments` after "-nostdin -v error -y"; the output file is the last one. */
    QString ffmpeg(const QStringList &arguments);

    /** An MP3 without tags from a chirp of `samples` samples per channel. */
    QString mp3(const QString &name, int rate, int channels, int samples, const QStringList &lameArguments = {});

    /** A picture from lavfi `source`, of the kind its name's extension gives; noise makes it large. */
    QByteArray picture(const QString &name, const QString &source);

    /** The engine's conversion of `source` into `result` with its tags. */
    engine::ConversionResult convert(const QString &source, const QString &result, engine::OutputFormat format);

    QTemporaryDir folder_;
};
