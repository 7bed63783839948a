// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/conversion.h"

#include <string>
#include <vector>

namespace cli {

/** What the command line asks for. */
struct CliOptions
{
    enum class Action {
        Convert,
        ShowHelp,
        ShowVersion,
        Invalid,
    };
    enum class Output {
        Progress, // a live line on a terminal, a line per file otherwise
        Quiet, // failures only
        Json, // one JSON object per file
    };

    Action action = Action::Invalid;
    std::vector<std::string> paths;
    std::vector<std::string> extensions; // lower case, without the dot; "mp3" when none is given
    std::string outputFolder; // empty: each result beside its source
    bool keepTree = false;
    std::string baseFolder; // --base: with --keep-tree, results keep the sources' paths below this folder
    bool overwrite = false;
    bool update = false; // convert again the whole results whose source is newer
    bool portableNames = false; // result names valid on FAT, exFAT and NTFS (also on by default on those)
    bool renameClashes = false; // results that would clash get numbered names instead of stopping the run
    int jobs = 0; // 0: the processors the process may use
    long bitRate = 0; // bit/s; 0: 64 kbit/s per channel
    Output output = Output::Progress;
    engine::OutputFormat format = engine::OutputFormat::Adts;
    int shardIndex = 1; // --shard K/N: this run takes part K (from 1) of N
    int shardCount = 1;
    bool list = false; // print the plan, convert nothing
    bool tags = true; // .m4a: carry the source's tags and cover over (--no-tags)
    bool id3 = false; // .aac: write the source's tags as an ID3v2.4 tag
    int timeLimitSeconds = -1; // --time-limit: processor seconds per file, 0 for none; -1 for the default
    // Playlists and loudness
    bool playlists = true; // with -o: the walked folders' .m3u/.m3u8 files written into the mirror
    bool replayGain = false; // measure each result and tag it with ReplayGain track and album values
    std::string error; // why the arguments are invalid
};

/** Reads the arguments (argv[0] is the program). */
CliOptions ParseCliOptions(int argc, const char *const *argv);

/** The text --help prints. */
std::string CliUsageText();

} // namespace cli
