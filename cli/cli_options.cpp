// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_options.h"

#include "cli/option_table.h"

#include "engine/tags/ascii_text.h"
#include "engine/audio/bit_rate.h"

#include <charconv>
#include <optional>
#include <string_view>

namespace cli {

namespace {

// The upper bound accepted for the number of jobs.
constexpr int MaxJobs = 256;

// An options value that carries only the error; ParseCliOptions returns this on every refusal.
CliOptions Invalid(std::string error)
{
    CliOptions options;
    options.error = std::move(error);
    return options;
}

// What the options decide together once all are read.
struct Switches
{
    // Kept apart from CliOptions because quiet and json are only combined into one output mode
    // after all arguments are read.
    bool quiet = false;
    bool json = false;
};

// A whole number from `low` to `high` that is all of `text`.
std::optional<int> NumberIn(std::string_view text, int low, int high)
{
    int number = 0;
    const char *end = text.data() + text.size();
    // from_chars accepts a leading '-' but no '+' or spaces, and reports an out-of-range value as
    // an error; the stop check refuses trailing text such as "4x", and empty text fails outright.
    const auto [stop, status] = std::from_chars(text.data(), end, number);
    if (status != std::errc() || stop != end || number < low || number > high)
        return std::nullopt;
    return number;
}

// "K/N" with 1 <= K <= N.
bool ParseShard(std::string_view text, CliOptions &options)
{
    // Only the first slash splits, so in "2/3/4" the count part "3/4" is refused.
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos)
        return false;
    const std::optional<int> count = NumberIn(text.substr(slash + 1), 1, 1 << 30);
    if (!count)
        return false;
    // The count is read first because it bounds the index: "3/5" is accepted, "6/5" and "0/5" are
    // not.
    const std::optional<int> index = NumberIn(text.substr(0, slash), 1, *count);
    if (!index)
        return false;
    options.shardIndex = *index;
    options.shardCount = *count;
    return true;
}

// Sets what an option without a value asks for.
void ApplyFlag(OptionId id, CliOptions &options, Switches &switches)
{
    // Options that take a value fall through to default and change nothing here.
    switch (id) {
    case OptionId::Help: options.action = CliOptions::Action::ShowHelp; break;
    case OptionId::Version: options.action = CliOptions::Action::ShowVersion; break;
    case OptionId::KeepTree: options.keepTree = true; break;
    case OptionId::Overwrite: options.overwrite = true; break;
    case OptionId::Update: options.update = true; break;
    case OptionId::PortableNames: options.portableNames = true; break;
    case OptionId::RenameClashes: options.renameClashes = true; break;
    case OptionId::Quiet: switches.quiet = true; break;
    case OptionId::NoTags: options.tags = false; break;
    case OptionId::Id3: options.id3 = true; break;
    case OptionId::List: options.list = true; break;
    case OptionId::Json: switches.json = true; break;
    case OptionId::NoPlaylists: options.playlists = false; break;
    case OptionId::ReplayGain: options.replayGain = true; break;
    default: break;
    }
}

// Sets what an option with a value asks for; `value` is empty when the option came without one.
// Returns why the value is refused, or nothing.
std::optional<std::string> ApplyValue(const OptionRow &row, std::optional<std::string_view> value, CliOptions &options)
{
    // A missing value reads as empty text, so options that need non-empty text refuse a missing
    // value and an empty one alike.
    const std::string_view text = value.value_or(std::string_view());
    const std::string refusal = "option " + OptionNames(row) + " needs ";
    switch (row.id) {
    case OptionId::Output:
        if (text.empty())
            return refusal + "a folder";
        options.outputFolder = text;
        return std::nullopt;
    case OptionId::Base:
        if (text.empty())
            return refusal + "a folder";
        options.baseFolder = text;
        // Base turns on keepTree, which is why the later check for an output folder names --base
        // in its message when a base folder is set.
        options.keepTree = true;
        return std::nullopt;
    case OptionId::Ext: {
        // ".mp3" and "mp3" give the same entry and "." alone is refused; each --ext adds one
        // lowercased extension to the list.
        const std::string_view extension = text.starts_with('.') ? text.substr(1) : text;
        if (extension.empty() || extension.find_first_of("/*?") != std::string_view::npos)
            return refusal + "an extension such as mp3";
        options.extensions.push_back(engine::AsciiLowercase(extension));
        return std::nullopt;
    }
    case OptionId::Jobs: {
        const std::optional<int> count = NumberIn(text, 1, MaxJobs);
        if (!count)
            return refusal + "a number of jobs from 1 to " + std::to_string(MaxJobs);
        options.jobs = *count;
        return std::nullopt;
    }
    case OptionId::Format: {
        const std::string name = engine::AsciiLowercase(text);
        if (name != "aac" && name != "m4a")
            return refusal + "aac or m4a";
        options.format = name == "aac" ? engine::OutputFormat::Adts : engine::OutputFormat::Mp4;
        return std::nullopt;
    }
    case OptionId::TimeLimit: {
        // 0 is allowed and, as the refusal text says, means no limit.
        const std::optional<int> limit = NumberIn(text, 0, 1 << 30);
        if (!limit)
            return refusal + "a number of seconds (0 for no limit)";
        options.timeLimitSeconds = *limit;
        return std::nullopt;
    }
    case OptionId::Shard:
        if (!ParseShard(text, options))
            return refusal + "K/N, a part K from 1 to N";
        return std::nullopt;
    case OptionId::Bitrate: {
        // Only a missing value gets this message; empty text goes on to BitRateFromKbpsText, and
        // any refusal then comes with BitRateRefusal's own wording.
        if (!value)
            return refusal + "a bit rate in kbit/s";
        const std::optional<long> bitRate = engine::BitRateFromKbpsText(text);
        if (!bitRate)
            return engine::BitRateRefusal(text);
        options.bitRate = *bitRate;
        return std::nullopt;
    }
    default: return std::nullopt;
    }
}

// Walks the arguments as getopt_long does, without its reordering: options and paths may mix.
class ArgumentReader
{
public:
    ArgumentReader(int argc, const char *const *argv)
        : argc_(argc)
        , argv_(argv)
    { }

    CliOptions read()
    {
        // Reading ends at the first error or once help or version is set, leaving the remaining
        // arguments unread.
        for (; index_ < argc_ && error_.empty() && !stopped(); ++index_) {
            const std::string_view argument = argv_[index_];
            // A lone "-" and anything after "--" are taken as paths even if they look like
            // options.
            if (optionsEnded_ || argument == "-" || !argument.starts_with('-'))
                addPath(argument);
            else if (argument == "--")
                optionsEnded_ = true;
            else if (argument.starts_with("--"))
                readLong(argument);
            else
                readShorts(argument);
        }
        if (!error_.empty())
            return Invalid(error_);
        return options_;
    }

    const Switches &switches() const { return switches_; }

private:
    // --help or --version: the rest is not read.
    bool stopped() const { return options_.action != CliOptions::Action::Invalid; }

    void addPath(std::string_view argument)
    {
        if (argument.empty())
            error_ = "an empty path was given";
        else
            options_.paths.emplace_back(argument);
    }

    // "--name", "--name=value" or "--name value".
    void readLong(std::string_view argument)
    {
        // The name ends at the first '=': "--jobs=4" looks up "jobs" with value "4"; without '=',
        // substr(0, npos) keeps the whole body as the name.
        const std::string_view body = argument.substr(2);
        const std::size_t equals = body.find('=');
        const OptionRow *row = FindLongOption(body.substr(0, equals));
        if (!row) {
            error_ = "unknown option '" + std::string(argument) + "'";
        } else if (row->valueName.empty()) {
            if (equals != std::string_view::npos)
                error_ = "option --" + std::string(row->longName) + " takes no value";
            else
                ApplyFlag(row->id, options_, switches_);
        } else {
            // An attached value is used even when empty, so "--output=" is refused for lacking a
            // folder rather than taking the next argument.
            apply(*row, equals != std::string_view::npos ? body.substr(equals + 1) : detachedValue());
        }
    }

    // "-qu", "-j4", "-j 4", "-uj4": flags bundled, the first option that takes a value ending the bundle.
    void readShorts(std::string_view argument)
    {
        // Letters are looked up one by one: "-uj4" sets u, then j takes "4" and the return ends
        // the bundle.
        for (std::size_t at = 1; at < argument.size() && error_.empty() && !stopped(); ++at) {
            const OptionRow *row = FindShortOption(argument[at]);
            if (!row) {
                error_ = "unknown option '-" + std::string(1, argument[at]) + "'";
                if (argument.size() > 2)
                    error_ += " in '" + std::string(argument) + "'";
            } else if (row->valueName.empty()) {
                ApplyFlag(row->id, options_, switches_);
            } else {
                // The rest of the bundle is the value when anything follows the letter; otherwise
                // the next argument is tried.
                apply(*row, at + 1 < argument.size() ? argument.substr(at + 1) : detachedValue());
                return;
            }
        }
    }

    // The next argument as an option's value. One that starts with '-' is an option, never taken
    // as a value: "-o -q" lacks its folder ("-o ./-q" or "--output=-q" names such a folder).
    std::optional<std::string_view> detachedValue()
    {
        if (index_ + 1 >= argc_)
            return std::nullopt;
        const std::string_view next = argv_[index_ + 1];
        if (next.starts_with('-') && next != "-")
            return std::nullopt;
        // The value is consumed by advancing index_ here; the loop's own increment then moves past
        // it.
        ++index_;
        return next;
    }

    void apply(const OptionRow &row, std::optional<std::string_view> value)
    {
        if (std::optional<std::string> refusal = ApplyValue(row, value, options_))
            error_ = std::move(*refusal);
    }

    int argc_;
    const char *const *argv_;
    // Starts at 1 because argv[0] is the program name.
    int index_ = 1;
    bool optionsEnded_ = false;
    CliOptions options_;
    Switches switches_;
    std::string error_;
};

} // namespace

// Help, version and reading errors come back unchanged; otherwise the options are checked together
// in order, and the first check that fails decides the error.
CliOptions ParseCliOptions(int argc, const char *const *argv)
{
    ArgumentReader reader(argc, argv);
    CliOptions options = reader.read();
    if (options.action != CliOptions::Action::Invalid || !options.error.empty())
        return options;
    const bool quiet = reader.switches().quiet;
    const bool json = reader.switches().json;
    // The two output modes exclude each other, so both together are refused before either is
    // chosen.
    if (quiet && json)
        return Invalid("--quiet and --json cannot be used together");
    // --id3 is only accepted with the ADTS format, and only while tags are on.
    if (options.id3 && options.format != engine::OutputFormat::Adts)
        return Invalid("--id3 is for --format aac; an .m4a file carries the tags unless --no-tags");
    if (options.id3 && !options.tags)
        return Invalid("--id3 writes the source's tags, which --no-tags leaves out");
    // Playlists and loudness
    if (options.replayGain && options.format == engine::OutputFormat::Adts && !options.id3)
        return Invalid("--replaygain writes tags: it needs --format m4a, or --id3 for --format aac");
    // With m4a, ReplayGain values go into the tags, so turning tags off refuses it.
    if (options.replayGain && options.format == engine::OutputFormat::Mp4 && !options.tags)
        return Invalid("--replaygain writes tags, which --no-tags leaves out");
    // keepTree is set by --keep-tree or by --base, so the message names whichever the user gave.
    if (options.keepTree && options.outputFolder.empty())
        return Invalid(options.baseFolder.empty() ? "--keep-tree needs an output folder (-o DIR)"
                                                  : "--base needs an output folder (-o DIR)");
    if (options.paths.empty())
        return Invalid("no file or folder given");
    // mp3 is used only when no --ext was given; any --ext replaces it rather than adding to it.
    if (options.extensions.empty())
        options.extensions.push_back("mp3");
    // json and quiet never both reach here; with neither set, progress output is the default.
    options.output = json ? CliOptions::Output::Json : quiet ? CliOptions::Output::Quiet : CliOptions::Output::Progress;
    // Convert is set only after every check passes, so a refused combination never has a convert
    // action.
    options.action = CliOptions::Action::Convert;
    return options;
}

std::string CliUsageText()
{
    return "Usage: tallowmere-cli [OPTIONS] PATH...\n"
           "Converts audio files into AAC-LC (.aac in ADTS, or .m4a). Files are taken as given; folders\n"
           "are walked, taking the regular files with the chosen extensions (hidden ones skipped).\n"
           "\n"
        + OptionHelpLines()
        + "\n"
          "Two sources that would get the same result are reported before anything is converted (unless\n"
          "--rename-clashes), and a result never replaces a file that appeared under its name meanwhile,\n"
          "nor one that holds its name in another letter case on a file system that ignores case (that\n"
          "file fails). A source is never overwritten. Ctrl-C, SIGTERM or a closed terminal stops the\n"
          "running conversions and leaves only complete results; a second Ctrl-C ends at once.\n"
          "\n"
          "Exit status: 0 when nothing failed, 1 when a file failed, a folder could not be read or the\n"
          "report could not be written, 2 for wrong arguments, missing paths, no input files, an output\n"
          "folder that cannot be made or results that would clash, 130 after an interrupt.\n";
}

} // namespace cli
