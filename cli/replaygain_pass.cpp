// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/replaygain_pass.h"

#include "engine/results/result_note.h"
#include "engine/tags/replaygain_tags.h"

#include <map>
#include <optional>
#include <stdexcept>

namespace cli {

// Each converted file gets track values from its own meter, and album values only when its whole
// source folder converted in this run; reports are edited in place, so a tagging failure turns a
// Converted report into Failed.
std::vector<std::string> WriteReplayGain(std::vector<FileReport> &reports, engine::OutputFormat format,
                                         const platform::HeldFolder *output)
{
    // Reports are grouped by their source's parent folder; the map orders folders by path, and the
    // pointers stay valid because `reports` is not resized here.
    std::map<std::filesystem::path, std::vector<FileReport *>> folders;
    for (FileReport &report : reports)
        folders[report.source.parent_path()].push_back(&report);

    std::vector<std::string> notes;
    for (auto &[folder, members] : folders) {
        std::vector<const engine::LoudnessMeter *> meters;
        for (const FileReport *report : members) {
            if (report->status == FileReport::Status::Converted && report->loudness)
                meters.push_back(report->loudness.get());
        }
        std::optional<engine::Loudness> album;
        // Album values need every member of the folder converted with a measured loudness: a
        // folder of 3 files with 2 meters gets a note and track values only, while a folder with
        // no meters gets neither a note nor album values.
        if (meters.size() == members.size() && !meters.empty())
            album = engine::LoudnessMeter::Together(meters);
        else if (!meters.empty())
            notes.push_back("no album ReplayGain for '" + folder.string()
                            + "': not all of its files were converted in this run");
        for (FileReport *report : members) {
            if (report->status != FileReport::Status::Converted || !report->loudness)
                continue;
            try {
                // The rewritten result is a new file: its note is written again, with what it said of the art.
                const std::filesystem::path result = output ? output->reach(report->destination) : report->destination;
                // Read before tagging, so that what the old note said of the art can be carried
                // into the new one.
                const std::optional<std::string> folderArt = engine::NotedFolderArt(result);
                engine::AddTagsToResult(result, format, engine::ReplayGainFields(report->loudness->measured(), album));
                // When the source cannot be snapshotted, the tags are still written but no new
                // note is made.
                if (const std::optional<platform::FileSnapshot> source = platform::SnapshotOf(report->source))
                    engine::NoteWholeResult(result, *source, folderArt);
            } catch (const std::exception &error) {
                // Album values already computed for the folder's other files stay as they are,
                // even though this file now counts as failed.
                report->status = FileReport::Status::Failed;
                const auto *failure = dynamic_cast<const engine::ConversionFailure *>(&error);
                // The failure kind is kept only from a ConversionFailure; any other exception
                // counts as Other.
                report->kind = failure ? failure->kind() : engine::FailureKind::Other;
                report->reason = output ? output->describe(error.what()) : error.what();
            }
        }
    }
    return notes;
}

} // namespace cli
