// SPDX-License-Identifier: GPL-3.0-or-later
// One job of tallowmere-cli against its time limit and the run's stop, in process.
#include "cli/conversion_job.h"
#include "cli/job_deadline.h"

#include "support/conversion_checks.h"
#include "support/media_helpers.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Status = cli::FileReport::Status;

TEST(ConversionJob, TheTimeLimitAndTheRunsStopEachEndTheJobLeavingNoFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const SineWav tone{44100, 2, 20.0};
    const QString wav = folder.filePath(QStringLiteral("tone.wav"));
    const QString mp3 = folder.filePath(QStringLiteral("tone.mp3"));
    ASSERT_TRUE(WriteBytes(wav, SineWavBytes(tone)));
    ASSERT_TRUE(EncodeMp3(wav, mp3));
    QFile::remove(wav);

    const struct
    {
        const char *name;
        cli::TimeLimit limit;
        bool runStopped;
        Status status;
        std::string reason;
    } cases[] = {
        {"within its limit", {}, false, Status::Converted, ""},
        {"past its limit", {1ms}, false, Status::Failed, cli::TookTooLongReason},
        {"run stopped", {}, true, Status::Stopped, "stopped"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const cli::PlannedFile file{{mp3.toStdString(), {}, static_cast<std::uintmax_t>(QFile(mp3).size())},
                                    folder.filePath(QStringLiteral("tone.aac")).toStdString()};
        const std::atomic<bool> stop{c.runStopped};
        cli::JobSettings settings;
        settings.overwrite = true;
        settings.timeLimit = c.limit;
        const cli::FileReport report = cli::RunConversionJob(file, settings, stop);
        EXPECT_EQ(report.status, c.status);
        EXPECT_EQ(report.reason, c.reason);
        if (c.status == Status::Converted)
            EXPECT_EQ(ConversionProblem(QString::fromStdString(file.destination.string()), tone), QString());
        else
            EXPECT_EQ(EntriesOf(folder.path()), QStringList{QStringLiteral("tone.mp3")});
        QFile::remove(QString::fromStdString(file.destination.string()));
    }
}

} // namespace
