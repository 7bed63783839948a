// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/progress_reporter.h"

#include "cli/json_path_bytes.h"
#include "cli/printable_text.h"
#include "platform/terminal.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <cmath>

namespace cli {

namespace {

// Clears from the cursor to the end of the terminal's line.
constexpr char ClearLine[] = "\x1b[K";

std::string DisplayPath(const std::filesystem::path &path)
{
    // Escapes control characters, line separators, bidirectional overrides and backslashes in the
    // path's native bytes, so a file name cannot break a line or command the terminal.
    return PrintableText(path.native());
}

std::string Clock(double seconds)
{
    // The time is rounded to whole seconds: 3725.4 gives 1:02:05 and 59.6 gives 1:00. Hours appear
    // only from 3600 seconds on.
    const long total = std::lround(seconds);
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    return text;
}

} // namespace

const char *StatusWord(FileReport::Status status)
{
    switch (status) {
    case FileReport::Status::Converted: return "converted";
    case FileReport::Status::Skipped: return "skipped";
    case FileReport::Status::Failed: return "failed";
    case FileReport::Status::Stopped: return "stopped";
    case FileReport::Status::NotStarted: return "not-started";
    }
    // Reached only for a value outside the enumeration.
    return "failed";
}

std::string JsonLine(const FileReport &report)
{
    const auto text = [](const std::filesystem::path &path) { return QString::fromStdString(path.string()); };
    // Seconds are rounded to milliseconds, so 12.34567 is written as 12.346.
    QJsonObject object{
        {QStringLiteral("source"), text(report.source)},
        {QStringLiteral("destination"), text(report.destination)},
        {QStringLiteral("status"), QLatin1String(StatusWord(report.status))},
        {QStringLiteral("reason"), QString::fromStdString(report.reason)},
        // null for a file that met nothing: converted, or skipped for its whole result.
        {QStringLiteral("kind"),
         report.kind == engine::FailureKind::None
             ? QJsonValue()
             : QJsonValue(QString::fromLatin1(engine::FailureKindName(report.kind)))},
        {QStringLiteral("audio_seconds"), std::round(report.audioSeconds * 1000) / 1000},
        {QStringLiteral("wall_seconds"), std::round(report.wallSeconds * 1000) / 1000},
    };
    AddPathBytes(object, QStringLiteral("source"), report.source);
    AddPathBytes(object, QStringLiteral("destination"), report.destination);
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// The live line is drawn only for Progress output on a terminal. Without a `columns` function, the
// width is asked of the terminal behind `out`'s descriptor.
ProgressReporter::ProgressReporter(CliOptions::Output output, bool terminal, std::size_t files, std::uintmax_t bytes,
                                   std::FILE *out, std::FILE *errors, std::function<int()> columns)
    : output_(output)
    , live_(output == CliOptions::Output::Progress && terminal)
    , files_(files)
    , bytes_(bytes)
    , out_(out)
    , errors_(errors)
    , columns_(columns ? std::move(columns) : [out] { return platform::TerminalColumns(fileno(out)); })
{ }

void ProgressReporter::fileFinished(const FileReport &report, bool settled)
{
    const std::lock_guard lock(mutex_);
    // A stopped file does not count as done, but its bytes and audio seconds still add to the
    // totals, which drive the speed and the time left.
    if (report.status != FileReport::Status::Stopped)
        ++done_;
    bytesDone_ += report.sourceBytes;
    audioSeconds_ += report.audioSeconds;
    failed_ += report.status == FileReport::Status::Failed ? 1 : 0;
    // On a live line, the warning starts with a newline so it does not run into the line being
    // drawn.
    if (!report.warning.empty())
        std::fprintf(errors_, "%swarning: %s: %s\n", live_ ? "\n" : "", DisplayPath(report.source).c_str(),
                     PrintableText(report.warning).c_str());
    // An unsettled file gets its line later through fileSettled; until then only the live line is
    // redrawn.
    if (settled)
        writeLine(report);
    else if (live_)
        drawLiveLine();
}

// Writes the line of a file that finished unsettled; done, bytes and audio were already counted by
// fileFinished.
void ProgressReporter::fileSettled(const FileReport &report)
{
    const std::lock_guard lock(mutex_);
    failed_ += report.status == FileReport::Status::Failed ? 1 : 0;
    writeLine(report);
}

// Called with `mutex_` held.
void ProgressReporter::writeLine(const FileReport &report)
{
    const bool failed = report.status == FileReport::Status::Failed;
    switch (output_) {
    case CliOptions::Output::Json:
        // One compact object per line, flushed so a reader sees each file as soon as it is
        // written.
        std::fprintf(out_, "%s\n", JsonLine(report).c_str());
        std::fflush(out_);
        return;
    case CliOptions::Output::Quiet:
        // Quiet output reports failures alone, and on `errors_`.
        if (failed)
            std::fprintf(errors_, "failed: %s: %s\n", DisplayPath(report.source).c_str(),
                         PrintableText(report.reason).c_str());
        return;
    case CliOptions::Output::Progress: break;
    }
    // On a live terminal only failures are kept. \r and ClearLine erase the live line, the failure
    // takes its place ending in a newline, and the live line is redrawn below it unless finish has
    // already run.
    if (live_) {
        if (failed) {
            // The failure stays above the live line.
            std::fprintf(out_, "\r%sfailed: %s: %s\n", ClearLine, DisplayPath(report.source).c_str(),
                         PrintableText(report.reason).c_str());
        }
        if (!finished_)
            drawLiveLine();
        return;
    }
    switch (report.status) {
    case FileReport::Status::Converted:
        std::fprintf(out_, "converted: %s -> %s (%.1f s of audio in %.2f s)\n", DisplayPath(report.source).c_str(),
                     DisplayPath(report.destination).c_str(), report.audioSeconds, report.wallSeconds);
        break;
    case FileReport::Status::Skipped:
        // An empty reason means the file was skipped because its destination exists.
        if (report.reason.empty())
            std::fprintf(out_, "skipped: %s (%s exists)\n", DisplayPath(report.source).c_str(),
                         DisplayPath(report.destination).c_str());
        else
            std::fprintf(out_, "skipped: %s: %s\n", DisplayPath(report.source).c_str(),
                         PrintableText(report.reason).c_str());
        break;
    case FileReport::Status::Failed:
    case FileReport::Status::Stopped:
    case FileReport::Status::NotStarted:
        std::fprintf(out_, "%s: %s: %s\n", StatusWord(report.status), DisplayPath(report.source).c_str(),
                     PrintableText(report.reason).c_str());
        break;
    }
    std::fflush(out_);
}

bool ProgressReporter::outputFailed() const
{
    const std::lock_guard lock(mutex_);
    // ferror reports an error flag that stays set from any earlier write to either stream.
    return std::ferror(out_) || std::ferror(errors_);
}

void ProgressReporter::tick()
{
    // live_ is set only in the constructor, so it is read before taking the lock.
    if (!live_)
        return;
    const std::lock_guard lock(mutex_);
    drawLiveLine();
}

void ProgressReporter::finish()
{
    if (!live_)
        return;
    const std::lock_guard lock(mutex_);
    drawLiveLine();
    // Setting finished_ stops later lines from redrawing the live line after the closing newline.
    finished_ = true;
    std::fputc('\n', out_);
    std::fflush(out_);
}

std::string ProgressReporter::liveLine() const
{
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    std::string line = std::to_string(done_) + "/" + std::to_string(files_) + " files";
    line += ", " + std::to_string(failed_) + " failed";
    // The speed is shown only after half a second, so a tiny elapsed time cannot give a huge rate.
    if (elapsed > 0.5) {
        char speed[32];
        std::snprintf(speed, sizeof speed, ", %.1f s of audio/s", audioSeconds_ / elapsed);
        line += speed;
    }
    // The time left assumes the bytes still to read go at the rate so far: 60 s elapsed with 100
    // of 400 MB done gives 60 × 300 / 100 = 180 s, shown as 3:00. This is shown only strictly
    // between zero and all bytes, so it never divides by zero.
    if (bytesDone_ > 0 && bytesDone_ < bytes_)
        line += ", " + Clock(elapsed * static_cast<double>(bytes_ - bytesDone_) / static_cast<double>(bytesDone_))
            + " left";
    return line;
}

void ProgressReporter::drawLiveLine()
{
    std::string line = liveLine();
    // The last column stays empty: a line that fills it makes some terminals wrap at once.
    const int columns = columns_();
    // For 80 columns, at most 79 characters are kept. A width of zero or less, meaning unknown,
    // leaves the line whole. Cutting by bytes is fine here because liveLine writes ASCII alone.
    if (columns > 0)
        line.resize(std::min(line.size(), static_cast<std::size_t>(columns - 1)));
    // \r returns to the line's start, and ClearLine erases what is left of a longer earlier line.
    std::fprintf(out_, "\r%s%s", line.c_str(), ClearLine);
    std::fflush(out_);
}

} // namespace cli
