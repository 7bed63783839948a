// SPDX-License-Identifier: GPL-3.0-or-later
#include "carried_tags.h"

#include "result_probes.h"
#include "support/media_helpers.h"

void CarriedTags::expectCarried(const std::vector<Case> &cases)
{
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = c.source();
        // The result sits beside its source, named as the source plus ".m4a".
        const QString m4a = source + ".m4a";
        const engine::ConversionResult result = convert(source, m4a, engine::OutputFormat::Mp4);
        // A failure here returns from expectCarried, so the remaining cases do not run.
        ASSERT_TRUE(result.converted()) << result.reason;
        // A non-empty expected warning need only appear within the result's warning, while an
        // empty one demands no warning at all.
        if (*c.warning)
            EXPECT_NE(result.warning.find(c.warning), std::string::npos) << result.warning;
        else
            EXPECT_EQ(result.warning, "");
        const QStringList tags = FormatTags(m4a);
        // Each expected tag must be present, and other tags may be present too.
        for (const QString &tag : c.tags)
            EXPECT_TRUE(tags.contains(tag)) << tag.toStdString() << " not in " << tags.join(", ").toStdString();
        EXPECT_EQ(CoverBytes(m4a), c.cover);
    }
}

QString CarriedTags::withTag(const QString &name, const QByteArray &before, const QByteArray &after)
{
    // The tagless MP3 (stereo, 44100 Hz, 44123 samples) is made once per test and reused for every
    // later file.
    if (audio_.isEmpty())
        audio_ = ReadBytes(mp3("plain.mp3", 44100, 2, 44123));
    EXPECT_TRUE(WriteBytes(path(name), before + audio_ + after));
    return path(name);
}
