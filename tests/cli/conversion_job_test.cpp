// SPDX-License-Identifier: GPL-3.0-or-later
// One job of tallowmere-cli against its time limit, the run's stop and the results the run has
// published, in process.
#include "cli/conversion_job.h"
#include "cli/job_deadline.h"
#include "cli/job_pool.h"
#include "engine/conversion.h"
#include "engine/results/result_publishing.h"

#include "support/conversion_checks.h"
#include "support/exfat_file_system.h"
#include "support/media_helpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Status = cli::FileReport::Status;

// Three rows run the same mp3 to a fresh destination; each row sets the time limit and whether the
// run's stop is already raised before the job begins, and then names the status and reason the
// report must carry.
TEST(ConversionJob, TheTimeLimitAndTheRunsStopEachEndTheJobLeavingNoFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Twenty seconds of tone, so that encoding it takes far longer than the one-millisecond limit
    // of the second row.
    const SineWav tone{44100, 2, 20.0};
    const QString wav = folder.filePath(QStringLiteral("tone.wav"));
    const QString mp3 = folder.filePath(QStringLiteral("tone.mp3"));
    ASSERT_TRUE(WriteBytes(wav, SineWavBytes(tone)));
    ASSERT_TRUE(EncodeMp3(wav, mp3));
    // Only tone.mp3 stays in the folder, which is what the failed and stopped rows compare the
    // folder's entries against.
    QFile::remove(wav);

    const struct
    {
        const char *name;
        // An empty brace leaves the limit at its defaults; {1ms} sets its first member to one
        // millisecond.
        cli::TimeLimit limit;
        bool runStopped;
        Status status;
        std::string reason;
    } cases[] = {
        {"within its limit", {}, false, Status::Converted, ""},
        {"past its limit", {1ms}, false, Status::Failed, cli::TookTooLongReason},
        {"run stopped", {}, true, Status::Stopped, cli::InterruptedReason},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The source carries the mp3's real size, read again on each row; the destination is
        // tone.aac beside it.
        const cli::PlannedFile file{{mp3.toStdString(), {}, static_cast<std::uintmax_t>(QFile(mp3).size())},
                                    folder.filePath(QStringLiteral("tone.aac")).toStdString()};
        // Raised before the call in the "run stopped" row, so the job meets the stop from its
        // start rather than partway through.
        const std::atomic<bool> stop{c.runStopped};
        cli::JobSettings settings;
        settings.overwrite = true;
        settings.timeLimit = c.limit;
        const cli::FileReport report = cli::RunConversionJob(file, settings, stop);
        EXPECT_EQ(report.status, c.status);
        EXPECT_EQ(report.reason, c.reason);
        // A converted result must decode back to the tone; otherwise no .aac, partial or whole,
        // may be left beside the source.
        if (c.status == Status::Converted)
            EXPECT_EQ(ConversionProblem(QString::fromStdString(file.destination.string()), tone), QString());
        else
            EXPECT_EQ(EntriesOf(folder.path()), QStringList{QStringLiteral("tone.mp3")});
        // Removing the result keeps the next row from starting with a file already under its name.
        QFile::remove(QString::fromStdString(file.destination.string()));
    }
}

TEST(JobPool, AJobStuckWhereNoStopReachesItIsGivenUpOnAndTheRunEnds)
{
    // Work that ignores every stop until the test lets it go, as a read of a stalled mount does.
    const auto release = std::make_shared<std::atomic<bool>>(false);
    // The release flag is held by a shared pointer, so a copy of this lambda still running in a
    // thread the pool left behind reads a live flag after the test body ends.
    const auto stuck = [release] {
        while (!release->load())
            std::this_thread::sleep_for(10ms);
    };

    // Stalled: the job's deadline sees no processor time used and gives up; the others still run.
    std::atomic<bool> stop{false};
    std::atomic<int> done{0};
    std::atomic<bool> reported{false};
    cli::TimeLimit limit;
    limit.standstill = 300ms;
    // Only job 0 sets up a deadline with a 300 ms standstill; when that deadline fires, its
    // callback gives up the lease, and the callback handed to giveUp sets `reported`. RunJobs
    // returns how many jobs were given up, so one is expected.
    const std::size_t givenUp = cli::RunJobs(
        1, 3, stop,
        [&, stuck, limit](std::size_t i, cli::JobLease &lease) {
            if (i == 0) {
                // The deadline is built before the stuck work starts, so its watch is running
                // while that work blocks.
                const cli::JobDeadline deadline(
                    stop, limit, [&lease, &reported] { lease.giveUp([&reported] { reported = true; }); });
                stuck();
                return;
            }
            ++done;
        },
        [] {}, 20ms);
    EXPECT_EQ(givenUp, 1u);
    EXPECT_TRUE(reported.load());
    // Both other jobs ran to the end even though job 0 never returned.
    EXPECT_EQ(done.load(), 2); // a worker took the stuck one's place

    // Stopped: the run ends within its grace, whatever the job does.
    std::atomic<bool> stopLater{false};
    const auto start = std::chrono::steady_clock::now();
    // The stop comes 100 ms in, while every job is blocked in `stuck` and none of them looks at
    // any stop.
    std::thread stopper([&] {
        std::this_thread::sleep_for(100ms);
        stopLater = true;
    });
    const std::size_t abandoned = cli::RunJobs(
        2, 4, stopLater, [stuck](std::size_t, cli::JobLease &) { stuck(); }, [] {}, 20ms);
    stopper.join();
    EXPECT_EQ(abandoned, 2u);
    // The five-second bound shows RunJobs returned on the stop instead of waiting for jobs that
    // never end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    // Lets the abandoned threads leave their loops.
    release->store(true);
}

TEST(ConversionJob, AStalledOutputIsNamedAsTheOutputAndGetsNoLateResult)
{
    // Mounting the image needs root, so the test stops here for any other user.
    ASSERT_EQ(::geteuid(), 0u) << "an exFAT image can only be mounted as root";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ExfatFileSystem stick(folder.filePath("stick.img"), folder.filePath("stick"), 32);
    ASSERT_TRUE(stick.mounted()) << stick.problem().toStdString();
    const SineWav tone{44100, 2, 5.0};
    const QString wav = folder.filePath(QStringLiteral("tone.wav"));
    const QString mp3 = folder.filePath(QStringLiteral("tone.mp3"));
    ASSERT_TRUE(WriteBytes(wav, SineWavBytes(tone)) && EncodeMp3(wav, mp3));

    const platform::HeldFolder output(folder.filePath("stick").toStdString());
    std::atomic<bool> lost{false};
    cli::JobSettings settings;
    settings.timeLimit.standstill = 1s;
    settings.output = &output;
    settings.outputLost = &lost;
    const cli::PlannedFile file{{mp3.toStdString(), {}, static_cast<std::uintmax_t>(QFile(mp3).size())},
                                folder.filePath(QStringLiteral("stick/tone.aac")).toStdString()};
    std::mutex mutex;
    std::string givenUpReason;
    const std::atomic<bool> stop{false};
    // The mount is stalled before the job starts, so the job's writes to the output folder get no
    // answer.
    ASSERT_TRUE(stick.stall(true));
    cli::FileReport report;
    std::thread job([&] {
        // The callback runs on the job's side, not on this thread, so the reason it receives is
        // written under the mutex that the polling loop below also takes.
        report = cli::RunConversionJob(file, settings, stop, [&](const std::string &reason) {
            const std::lock_guard lock(mutex);
            givenUpReason = reason;
        });
    });
    // Polls for at most 200 × 50 ms, ten seconds, for the job to be given up.
    for (int waited = 0; waited < 200; ++waited) {
        {
            const std::lock_guard lock(mutex);
            if (!givenUpReason.empty())
                break;
        }
        std::this_thread::sleep_for(50ms);
    }
    {
        const std::lock_guard lock(mutex);
        EXPECT_EQ(givenUpReason,
                  std::string(cli::TookTooLongReason) + " (the output folder's file system did not answer)");
    }
    EXPECT_TRUE(lost.load());
    // The mount answers again: the job ends, and what it was making never takes the result's name.
    ASSERT_TRUE(stick.stall(false));
    job.join();
    EXPECT_NE(report.status, Status::Converted);
    EXPECT_EQ(EntriesOf(folder.filePath("stick")), QStringList());
}

TEST(ConversionJob, NoResultReplacesOneOfTheRunThatExfatHoldsUnderAnotherSpellingOfItsName)
{
    ASSERT_EQ(::geteuid(), 0u) << "an exFAT image can only be mounted as root";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ExfatFileSystem stick(folder.filePath("stick.img"), folder.filePath("stick"), 32);
    ASSERT_TRUE(stick.mounted()) << stick.problem().toStdString();
    // Names that differ in ASCII and in Latin letters; through FUSE each spelling has an inode of its own.
    const struct
    {
        const char *first;
        const char *second;
    } pairs[] = {{"Song", "song"}, {"Ä", "ä"}};
    // Each pair gets its own numbered folder on the stick, so the second pair never meets the
    // first pair's results.
    int n = 0;
    for (const auto &pair : pairs) {
        SCOPED_TRACE(pair.first);
        const QString row = QString::number(++n);
        const auto job = [&](const char *name, double seconds) {
            const QString mp3 = folder.filePath(row + "/" + name + ".mp3");
            EXPECT_TRUE(MakeMp3(mp3, {44100, 2, seconds}));
            const cli::PlannedFile file{{mp3.toStdString(), {}, static_cast<std::uintmax_t>(QFile(mp3).size())},
                                        folder.filePath("stick/" + row + "/" + name + ".aac").toStdString()};
            return std::pair(mp3, file);
        };
        // The two spellings get tones of different lengths, 2 and 3 seconds, so checking the kept
        // file against the first source shows that it was not replaced by the second.
        const auto [firstSource, first] = job(pair.first, 2.0);
        const auto [secondSource, second] = job(pair.second, 3.0);
        ASSERT_TRUE(QDir().mkpath(folder.filePath("stick/" + row)));
        engine::PublishedResults published;
        cli::JobSettings settings;
        settings.overwrite = true; // the guard alone keeps the first result
        settings.published = &published;
        const std::atomic<bool> stop{false};

        EXPECT_EQ(cli::RunConversionJob(first, settings, stop).status, Status::Converted);
        // On exFAT both spellings reach one file, so the second job finds the name taken and is
        // skipped, even with overwrite set.
        const cli::FileReport report = cli::RunConversionJob(second, settings, stop);
        EXPECT_EQ(report.status, Status::Skipped);
        EXPECT_EQ(report.reason, engine::NameTakenReason);
        EXPECT_EQ(EntriesOf(folder.filePath("stick/" + row)), QStringList(QString(pair.first) + ".aac"));
        EXPECT_EQ(ResultProblem(QString::fromStdString(first.destination.string()), firstSource), QString());
    }
}

} // namespace
