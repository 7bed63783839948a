// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/run_summary.h"

#include "cli/printable_text.h"
#include "platform/case_folding.h"

#include <algorithm>

namespace cli {

namespace {

std::size_t CountOf(const std::vector<FileReport> &reports, FileReport::Status status)
{
    return static_cast<std::size_t>(
        std::count_if(reports.begin(), reports.end(), [status](const FileReport &r) { return r.status == status; }));
}

std::string Printable(const std::filesystem::path &path)
{
    return PrintableText(path.native());
}

// Whether the two sources' names differ only in letter case, which the output's file system ignores.
bool CaseOnly(const Clash &clash)
{
    // Only the stems are compared, so extensions are ignored: "Song.flac" and "song.mp3" give
    // true, while two identical stems give false.
    const std::string first = clash.first.stem().string();
    const std::string second = clash.second.stem().string();
    return first != second && platform::CaseFolded(first) == platform::CaseFolded(second);
}

} // namespace

void PrintSummary(const std::vector<FileReport> &reports, const std::vector<std::string> &unreadable, bool interrupted,
                  std::FILE *out)
{
    const std::size_t failed = CountOf(reports, FileReport::Status::Failed);
    // Prints, for example, "3 converted, 1 skipped, 2 failed", to which the stopped and
    // not-started counts are added when they apply.
    std::fprintf(out, "%zu converted, %zu skipped, %zu failed", CountOf(reports, FileReport::Status::Converted),
                 CountOf(reports, FileReport::Status::Skipped), failed);
    // The stopped count appears only after an interrupt.
    if (interrupted)
        std::fprintf(out, ", %zu not converted: interrupted", CountOf(reports, FileReport::Status::Stopped));
    // Said once for them all: every one has the same reason.
    if (const std::size_t notStarted = CountOf(reports, FileReport::Status::NotStarted); notStarted > 0)
        std::fprintf(out, ", %zu not started: the output's file system is full", notStarted);
    std::fputc('\n', out);
    if (failed > 0) {
        std::fprintf(out, "Failed:\n");
        for (const FileReport &report : reports) {
            if (report.status == FileReport::Status::Failed)
                std::fprintf(out, "  %s: %s\n", Printable(report.source).c_str(), PrintableText(report.reason).c_str());
        }
    }
    // A skipped file is listed only when it carries a reason; plain skips are counted but not
    // named.
    const bool skippedForAReason = std::any_of(reports.begin(), reports.end(), [](const FileReport &r) {
        return r.status == FileReport::Status::Skipped && !r.reason.empty();
    });
    if (skippedForAReason) {
        std::fprintf(out, "Skipped, with no result of their own:\n");
        for (const FileReport &report : reports) {
            if (report.status == FileReport::Status::Skipped && !report.reason.empty())
                std::fprintf(out, "  %s: %s\n", Printable(report.source).c_str(), PrintableText(report.reason).c_str());
        }
    }
    if (!unreadable.empty()) {
        std::fprintf(out, "Not read, so any files in them were not converted:\n");
        for (const std::string &what : unreadable)
            std::fprintf(out, "  %s\n", PrintableText(what).c_str());
    }
    // Flushed so that the summary is out before the process exits with its status.
    std::fflush(out);
}

void PrintClashes(const std::vector<Clash> &clashes, Placement placement, std::FILE *out)
{
    for (const Clash &clash : clashes) {
        // A clash of a source with itself means its result would overwrite the source.
        if (clash.first == clash.second)
            std::fprintf(out, "tallowmere-cli: the result of %s would replace the source itself\n",
                         Printable(clash.first).c_str());
        else
            std::fprintf(out, "tallowmere-cli: %s and %s would both be converted to %s%s\n",
                         Printable(clash.first).c_str(), Printable(clash.second).c_str(),
                         Printable(clash.destination).c_str(),
                         CaseOnly(clash) ? " (in either letter case: one name there)" : "");
    }
    // Sources of one folder that differ only in their extension clash wherever the results go. One
    // of them converted alone would still hold the name the other needs: numbering keeps both.
    const bool sameFolder = std::any_of(clashes.begin(), clashes.end(), [](const Clash &clash) {
        // Only clashes between two different sources in one folder count here.
        return clash.first != clash.second && clash.first.parent_path() == clash.second.parent_path();
    });
    // The advice is chosen in this order: playlist clashes first, then a same-folder clash or a
    // kept tree in an output folder (numbered names), then an output folder (--keep-tree), and
    // else -o.
    const char *advice = placement.playlists
        ? "leave the playlists out (--no-playlists) or write into another output folder"
        : sameFolder || (placement.outputFolder && placement.keepTree)
        ? "keep every result with --rename-clashes (the later sources of a clash get numbered names such as "
          "'NAME (2)'), or rename one of the sources"
        : placement.outputFolder
        ? "use --keep-tree or another output folder, or keep every result with --rename-clashes"
        : "use -o DIR to write the results into another folder";
    std::fprintf(out, "tallowmere-cli: nothing was converted; %s\n", advice);
}

int RunExitStatus(const std::vector<FileReport> &reports, bool interrupted, bool incomplete)
{
    // An interrupt gives 130 even when the run was also incomplete or had failures.
    if (interrupted)
        return ExitStatus::Interrupted;
    // Success means every file converted or skipped: one left stopped without the interrupt is no success.
    const bool unconverted = std::any_of(reports.begin(), reports.end(), [](const FileReport &r) {
        return r.status != FileReport::Status::Converted && r.status != FileReport::Status::Skipped;
    });
    // `incomplete` covers what the reports do not show, such as an unreadable folder or a report
    // that could not be written.
    return incomplete || unconverted ? ExitStatus::SomeFailed : ExitStatus::Success;
}

} // namespace cli
