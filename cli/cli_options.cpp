// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_options.h"

#include "engine/tags/ascii_text.h"
#include "engine/audio/bit_rate.h"

#include <charconv>
#include <optional>
#include <string_view>

namespace cli {

namespace {

constexpr int MaxJobs = 256;

CliOptions Invalid(std::string error)
{
    CliOptions options;
    options.error = std::move(error);
    return options;
}

// Reads the options that take a value as "-o DIR", "-oDIR", "--output DIR" or "--output=DIR".
class Arguments
{
public:
    Arguments(int argc, const char *const *argv)
        : argc_(argc)
        , argv_(argv)
    { }

    bool more() const { return index_ < argc_; }
    std::string_view next() { return argv_[index_++]; }

    // The value of `argument` when it is the option `shortName` or `longName`; nothing when it is
    // another option; `missing` is set when the option came without its value.
    std::optional<std::string_view> value(std::string_view argument, std::string_view shortName,
                                          std::string_view longName, bool &missing)
    {
        if (argument == shortName || argument == longName) {
            if (!more()) {
                missing = true;
                return std::string_view();
            }
            return next();
        }
        if (!shortName.empty() && argument.size() > shortName.size() && argument.starts_with(shortName)
            && !argument.starts_with("--"))
            return argument.substr(shortName.size());
        if (argument.size() > longName.size() + 1 && argument.starts_with(longName) && argument[longName.size()] == '=')
            return argument.substr(longName.size() + 1);
        return std::nullopt;
    }

private:
    int argc_;
    const char *const *argv_;
    int index_ = 1;
};

// A whole number from `low` to `high` that is all of `text`.
std::optional<int> NumberIn(std::string_view text, int low, int high)
{
    int number = 0;
    const char *end = text.data() + text.size();
    const auto [stop, status] = std::from_chars(text.data(), end, number);
    if (status != std::errc() || stop != end || number < low || number > high)
        return std::nullopt;
    return number;
}

// "K/N" with 1 <= K <= N.
bool ParseShard(std::string_view text, CliOptions &options)
{
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos)
        return false;
    const std::optional<int> count = NumberIn(text.substr(slash + 1), 1, 1 << 30);
    if (!count)
        return false;
    const std::optional<int> index = NumberIn(text.substr(0, slash), 1, *count);
    if (!index)
        return false;
    options.shardIndex = *index;
    options.shardCount = *count;
    return true;
}

} // namespace

CliOptions ParseCliOptions(int argc, const char *const *argv)
{
    CliOptions options;
    Arguments arguments(argc, argv);
    bool optionsEnded = false;
    bool quiet = false;
    bool json = false;
    while (arguments.more()) {
        const std::string_view argument = arguments.next();
        if (optionsEnded || argument == "-" || !argument.starts_with("-")) {
            if (argument.empty())
                return Invalid("an empty path was given");
            options.paths.emplace_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            options.action = CliOptions::Action::ShowHelp;
            return options;
        } else if (argument == "--version") {
            options.action = CliOptions::Action::ShowVersion;
            return options;
        } else if (argument == "--keep-tree") {
            options.keepTree = true;
        } else if (argument == "--overwrite") {
            options.overwrite = true;
        } else if (argument == "--update" || argument == "-u") {
            options.update = true;
        } else if (argument == "--portable-names") {
            options.portableNames = true;
        } else if (argument == "--rename-clashes") {
            options.renameClashes = true;
        } else if (argument == "--quiet" || argument == "-q") {
            quiet = true;
        } else if (argument == "--no-tags") {
            options.tags = false;
        } else if (argument == "--id3") {
            options.id3 = true;
        } else if (argument == "--list") {
            options.list = true;
        } else if (argument == "--json") {
            json = true;
            // Playlists and loudness
        } else if (argument == "--no-playlists") {
            options.playlists = false;
        } else if (argument == "--replaygain") {
            options.replayGain = true;
        } else {
            bool missing = false;
            if (const auto folder = arguments.value(argument, "-o", "--output", missing)) {
                if (missing || folder->empty())
                    return Invalid("option -o/--output needs a folder");
                options.outputFolder = *folder;
            } else if (const auto base = arguments.value(argument, "", "--base", missing)) {
                if (missing || base->empty())
                    return Invalid("option --base needs a folder");
                options.baseFolder = *base;
                options.keepTree = true;
            } else if (const auto extension = arguments.value(argument, "", "--ext", missing)) {
                std::string_view text = *extension;
                if (text.starts_with('.'))
                    text.remove_prefix(1);
                if (missing || text.empty() || text.find_first_of("/*?") != std::string_view::npos)
                    return Invalid("option --ext needs an extension such as mp3");
                options.extensions.push_back(engine::AsciiLowercase(text));
            } else if (const auto jobs = arguments.value(argument, "-j", "--jobs", missing)) {
                const std::optional<int> count = NumberIn(*jobs, 1, MaxJobs);
                if (missing || !count)
                    return Invalid("option -j/--jobs needs a number of jobs from 1 to " + std::to_string(MaxJobs));
                options.jobs = *count;
            } else if (const auto format = arguments.value(argument, "", "--format", missing)) {
                const std::string name = engine::AsciiLowercase(*format);
                if (name == "aac")
                    options.format = engine::OutputFormat::Adts;
                else if (name == "m4a")
                    options.format = engine::OutputFormat::Mp4;
                else
                    return Invalid("option --format needs aac or m4a");
            } else if (const auto seconds = arguments.value(argument, "", "--time-limit", missing)) {
                const std::optional<int> limit = NumberIn(*seconds, 0, 1 << 30);
                if (missing || !limit)
                    return Invalid("option --time-limit needs a number of seconds (0 for no limit)");
                options.timeLimitSeconds = *limit;
            } else if (const auto shard = arguments.value(argument, "", "--shard", missing)) {
                if (missing || !ParseShard(*shard, options))
                    return Invalid("option --shard needs K/N, a part K from 1 to N");
            } else if (const auto kbps = arguments.value(argument, "-b", "--bitrate", missing)) {
                if (missing)
                    return Invalid("option -b/--bitrate needs a bit rate in kbit/s");
                const std::optional<long> bitRate = engine::BitRateFromKbpsText(*kbps);
                if (!bitRate)
                    return Invalid(engine::BitRateRefusal(*kbps));
                options.bitRate = *bitRate;
            } else {
                return Invalid("unknown option '" + std::string(argument) + "'");
            }
        }
    }
    if (quiet && json)
        return Invalid("--quiet and --json cannot be used together");
    if (options.id3 && options.format != engine::OutputFormat::Adts)
        return Invalid("--id3 is for --format aac; an .m4a file carries the tags unless --no-tags");
    // Playlists and loudness
    if (options.replayGain && options.format == engine::OutputFormat::Adts && !options.id3)
        return Invalid("--replaygain writes tags: it needs --format m4a, or --id3 for --format aac");
    if (options.replayGain && options.format == engine::OutputFormat::Mp4 && !options.tags)
        return Invalid("--replaygain writes tags, which --no-tags leaves out");
    if (options.keepTree && options.outputFolder.empty())
        return Invalid(options.baseFolder.empty() ? "--keep-tree needs an output folder (-o DIR)"
                                                  : "--base needs an output folder (-o DIR)");
    if (options.paths.empty())
        return Invalid("no file or folder given");
    if (options.extensions.empty())
        options.extensions.push_back("mp3");
    options.output = json ? CliOptions::Output::Json : quiet ? CliOptions::Output::Quiet : CliOptions::Output::Progress;
    options.action = CliOptions::Action::Convert;
    return options;
}

std::string CliUsageText()
{
    return "Usage: tallowmere-cli [OPTIONS] PATH...\n"
           "Converts audio files into AAC-LC (.aac in ADTS, or .m4a). Files are taken as given; folders\n"
           "are walked, taking the regular files with the chosen extensions (hidden ones skipped).\n"
           "\n"
           "  -o, --output DIR    write the results into DIR (made if missing); default: beside each source\n"
           "      --keep-tree     below DIR, keep each result's path relative to the folder it was found in\n"
           "      --base BASE     below DIR, keep each result's path relative to BASE, whatever folders or\n"
           "                      files are named (each must lie below BASE); implies --keep-tree\n"
           "      --ext EXT       take files with this extension from folders (repeatable; default mp3;\n"
           "                      letter case does not matter)\n"
           "      --format FORMAT aac: raw AAC (default); m4a: MP4 audio cut to the source's exact length\n"
           "      --no-tags       m4a: leave out the source's tags and cover (carried over by default; a\n"
           "                      source without a picture gets cover, folder, front or album .jpg/.png\n"
           "                      from its folder)\n"
           "      --id3           aac: write the source's text tags as an ID3v2.4 tag at the start of the\n"
           "                      file (no picture: covers need --format m4a)\n"
           "      --overwrite     replace existing results (default: skip whole ones; a file under a\n"
           "                      result's name that is empty, no AAC or too short is converted again)\n"
           "  -u, --update        also convert again a result whose source (or, for m4a, the folder's\n"
           "                      cover art) was modified after it\n"
           "      --portable-names  make result names valid on FAT, exFAT and NTFS (? : * \" < > | \\ and\n"
           "                      control characters to _, no trailing dots or spaces, CON, NUL... get _,\n"
           "                      at most 255 UTF-16 units); on by default when DIR is on such a file system\n"
           "      --rename-clashes  where sources would get one result name (or one that differs only in\n"
           "                      case where case does not count), keep them all: the source first in\n"
           "                      byte order of its full path keeps the name, the others get NAME (2),\n"
           "                      NAME (3)... in that order, skipping names taken by a source or result\n"
           "  -j, --jobs N        files converted at once (default: the processors this process may use);\n"
           "                      a long MP3 or WAV (about ten minutes and more) is cut into segments that\n"
           "                      idle jobs help encode, with the same result at any N\n"
           "  -b, --bitrate KBPS  average bit rate in kbit/s (default: 64 per channel, 128 for stereo); past\n"
           "                      the encoder's most for the source (6144 bits per channel and frame), its\n"
           "                      most, with a warning\n"
           "      --time-limit S  processor seconds one file may take (default: 60 plus half its audio's\n"
           "                      length; a file whose reads stand still for 60 s fails too); 0: no limit\n"
           "      --no-playlists  with -o: leave out the .m3u and .m3u8 playlists found in the folders (by\n"
           "                      default each is written into DIR, naming the results in place of the\n"
           "                      sources)\n"
           "      --replaygain    measure each result's loudness (EBU R128) as it is encoded and tag it\n"
           "                      with ReplayGain 2.0 track gain and peak, and album gain and peak over\n"
           "                      the files of each source folder (m4a, or aac with --id3)\n"
           "      --shard K/N     deal the inputs, sorted by path, into N parts of about equal size and\n"
           "                      convert part K (every part K of N agrees, run anywhere)\n"
           "      --list          print what a run would do with each file (convert, skip, update, redo,\n"
           "                      overwrite, blocked, unreadable), its source and its result,\n"
           "                      tab-separated (with --json, one JSON object each); convert nothing\n"
           "  -q, --quiet         print only failures\n"
           "      --json          print one JSON object per file on standard output\n"
           "  -h, --help          show this text\n"
           "      --version       show the version\n"
           "\n"
           "Two sources that would get the same result are reported before anything is converted (unless\n"
           "--rename-clashes), and a result never replaces a file that appeared under its name meanwhile,\n"
           "nor one that holds its name in another letter case on a file system that ignores case (that\n"
           "file fails). A source is never overwritten. Ctrl-C, SIGTERM or a closed terminal stops the\n"
           "running conversions and leaves only complete results; a second Ctrl-C ends at once.\n"
           "\n"
           "Exit status: 0 when nothing failed, 1 when a file failed, a folder could not be read or the\n"
           "report could not be written, 2 for wrong arguments, missing paths, no input files or\n"
           "results that would clash, 130 after an interrupt.\n";
}

} // namespace cli
