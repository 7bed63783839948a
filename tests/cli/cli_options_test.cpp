// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_options.h"

#include "engine/audio/bit_rate.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <vector>

namespace {

using cli::CliOptions;

// Every field of the options on one line, so a case also fails on a field it did not mean to set.
std::string Describe(const CliOptions &o)
{
    // Each field is streamed by hand and the two strings are compared, so a failure prints both
    // full descriptions side by side. The enums are cast to int because they have no stream
    // operator.
    std::ostringstream text;
    text << "action=" << int(o.action) << " paths=";
    for (const std::string &path : o.paths)
        text << '[' << path << ']';
    text << " ext=";
    for (const std::string &extension : o.extensions)
        text << '[' << extension << ']';
    text << " out=[" << o.outputFolder << "] keepTree=" << o.keepTree << " base=[" << o.baseFolder
         << "] overwrite=" << o.overwrite << " update=" << o.update << " portable=" << o.portableNames
         << " renameClashes=" << o.renameClashes << " jobs=" << o.jobs << " bitRate=" << o.bitRate
         << " output=" << int(o.output) << " format=" << int(o.format) << " shard=" << o.shardIndex << '/'
         << o.shardCount << " list=" << o.list << " tags=" << o.tags << " id3=" << o.id3
         << " timeLimit=" << o.timeLimitSeconds << " playlists=" << o.playlists << " replayGain=" << o.replayGain
         << " error=[" << o.error << ']';
    return text.str();
}

// Each argument is wrapped in brackets so empty arguments and spaces show in a trace; for example
// {"-o", ""} becomes "[-o] []".
std::string Joined(const std::vector<const char *> &arguments)
{
    std::string text;
    for (const char *argument : arguments)
        text += std::string(text.empty() ? "" : " ") + "[" + argument + "]";
    return text;
}

// The vector is taken by value, so putting the program's name in front does not change the
// caller's case.
CliOptions Parse(std::vector<const char *> arguments)
{
    // Index 0 holds the program's name, as in main's argv, so the case's own arguments reach the
    // parser from index 1 on.
    arguments.insert(arguments.begin(), "tallowmere-cli");
    return cli::ParseCliOptions(static_cast<int>(arguments.size()), arguments.data());
}

// A run that converts the path "x" with the defaults, changed by `change`.
CliOptions ConvertX(const std::function<void(CliOptions &)> &change = {})
{
    // Every other field keeps CliOptions' own default. The extension list "mp3" is what a run
    // without --ext is expected to hold.
    CliOptions options;
    options.action = CliOptions::Action::Convert;
    options.paths = {"x"};
    options.extensions = {"mp3"};
    // An empty std::function, the default argument, leaves the plain conversion of "x" unchanged.
    if (change)
        change(options);
    return options;
}

// One accepted command line and the full options it must produce.
struct Accepted
{
    std::vector<const char *> arguments;
    CliOptions expected;
};

TEST(CliOptions, AcceptsEachOptionInEveryWayItCanBeWritten)
{
    // These two expectations are shared by several spellings, so every way of writing -j 4 or -o
    // out must give exactly the same options.
    const auto jobs4 = ConvertX([](CliOptions &o) { o.jobs = 4; });
    const auto toOut = ConvertX([](CliOptions &o) { o.outputFolder = "out"; });
    // Inside the lambdas, commas are the comma operator, so each one sets several fields. Some
    // cases carry implied rules: --base also turns on keepTree, a later --format overrides an
    // earlier one (m4a then aac leaves the default and allows --id3), and -b96 is read as kbit/s,
    // giving 96000.
    const Accepted cases[] = {
        // Bundled flags, and a value ending a bundle attached or in the next argument.
        {{"-qu", "x"}, ConvertX([](CliOptions &o) { o.output = CliOptions::Output::Quiet, o.update = true; })},
        {{"-uj4", "x"}, ConvertX([](CliOptions &o) { o.update = true, o.jobs = 4; })},
        {{"-uj", "4", "x"}, ConvertX([](CliOptions &o) { o.update = true, o.jobs = 4; })},
        {{"-j4", "x"}, jobs4},
        {{"-j", "4", "x"}, jobs4},
        {{"--jobs=4", "x"}, jobs4},
        {{"x", "--jobs", "4"}, jobs4},
        {{"-o", "out", "x"}, toOut},
        {{"-oout", "x"}, toOut},
        {{"--output=out", "x"}, toOut},
        {{"--output", "out", "x"}, toOut},
        {{"-qo", "out", "x"},
         ConvertX([](CliOptions &o) { o.outputFolder = "out", o.output = CliOptions::Output::Quiet; })},
        // A value that starts with '-' is taken when attached.
        {{"--output=-q", "x"}, ConvertX([](CliOptions &o) { o.outputFolder = "-q"; })},
        {{"-o-q", "x"}, ConvertX([](CliOptions &o) { o.outputFolder = "-q"; })},
        {{"-o", "-", "x"}, ConvertX([](CliOptions &o) { o.outputFolder = "-"; })},
        {{"-o", "o", "--keep-tree", "x"}, ConvertX([](CliOptions &o) { o.outputFolder = "o", o.keepTree = true; })},
        {{"--base=b", "-o", "o", "x"},
         ConvertX([](CliOptions &o) { o.baseFolder = "b", o.keepTree = true, o.outputFolder = "o"; })},
        {{"--ext", ".FLAC", "--ext=wav", "x"}, ConvertX([](CliOptions &o) {
             // The --ext values replace the default "mp3" instead of adding to it. They are stored
             // lowercased and without the leading dot, so ".FLAC" becomes "flac".
             o.extensions = {"flac", "wav"};
         })},
        {{"--format", "M4A", "x"}, ConvertX([](CliOptions &o) { o.format = engine::OutputFormat::Mp4; })},
        {{"--format=m4a", "--format=aac", "--id3", "x"}, ConvertX([](CliOptions &o) { o.id3 = true; })},
        {{"--format", "m4a", "--no-tags", "x"},
         ConvertX([](CliOptions &o) { o.format = engine::OutputFormat::Mp4, o.tags = false; })},
        {{"--overwrite", "x"}, ConvertX([](CliOptions &o) { o.overwrite = true; })},
        {{"--update", "x"}, ConvertX([](CliOptions &o) { o.update = true; })},
        {{"--portable-names", "x"}, ConvertX([](CliOptions &o) { o.portableNames = true; })},
        {{"--rename-clashes", "x"}, ConvertX([](CliOptions &o) { o.renameClashes = true; })},
        {{"-b96", "x"}, ConvertX([](CliOptions &o) { o.bitRate = 96000; })},
        {{"--bitrate", "96", "x"}, ConvertX([](CliOptions &o) { o.bitRate = 96000; })},
        {{"--time-limit=0", "x"}, ConvertX([](CliOptions &o) { o.timeLimitSeconds = 0; })},
        {{"--shard", "2/3", "x"}, ConvertX([](CliOptions &o) { o.shardIndex = 2, o.shardCount = 3; })},
        {{"--list", "x"}, ConvertX([](CliOptions &o) { o.list = true; })},
        {{"--quiet", "x"}, ConvertX([](CliOptions &o) { o.output = CliOptions::Output::Quiet; })},
        {{"--json", "x"}, ConvertX([](CliOptions &o) { o.output = CliOptions::Output::Json; })},
        {{"--no-playlists", "x"}, ConvertX([](CliOptions &o) { o.playlists = false; })},
        {{"--replaygain", "--format", "m4a", "x"},
         ConvertX([](CliOptions &o) { o.replayGain = true, o.format = engine::OutputFormat::Mp4; })},
        // After "--" every argument is a path; a lone "-" always is one.
        {{"--", "-q", "--help"}, ConvertX([](CliOptions &o) {
             // Both "-q" and "--help" are taken as paths, so the output and the action stay at
             // their defaults.
             o.paths = {"-q", "--help"};
         })},
        {{"x", "--", "-"}, ConvertX([](CliOptions &o) {
             o.paths = {"x", "-"};
         })},
        {{"-", "-q"}, ConvertX([](CliOptions &o) { o.paths = {"-"}, o.output = CliOptions::Output::Quiet; })},
    };
    // Each case is traced with its arguments, because a failure inside the loop would otherwise
    // not show which case failed.
    for (const Accepted &c : cases) {
        SCOPED_TRACE(Joined(c.arguments));
        // Comparing the descriptions checks every field at once, including error, which must stay
        // empty for an accepted line.
        EXPECT_EQ(Describe(Parse(c.arguments)), Describe(c.expected));
    }
}

TEST(CliOptions, HelpAndVersionStopTheReadingWhereTheyStand)
{
    // Once help or version is read, whatever follows is ignored, even an unknown option ("-h
    // --bogus") or a bad value ("-j 0"), and so is the rest of a bundle ("-hx"). An unknown option
    // read before them still makes the run Invalid.
    const struct
    {
        std::vector<const char *> arguments;
        CliOptions::Action action;
    } cases[] = {
        {{"--help"}, CliOptions::Action::ShowHelp},
        {{"-h", "--bogus"}, CliOptions::Action::ShowHelp},
        {{"-qh"}, CliOptions::Action::ShowHelp},
        {{"-hx"}, CliOptions::Action::ShowHelp},
        {{"x", "--version", "-j", "0"}, CliOptions::Action::ShowVersion},
        {{"--bogus", "--help"}, CliOptions::Action::Invalid},
    };
    // Only the action is checked here; the other fields are not compared for these lines.
    for (const auto &c : cases) {
        SCOPED_TRACE(Joined(c.arguments));
        EXPECT_EQ(Parse(c.arguments).action, c.action);
    }
}

TEST(CliOptions, RefusesWithTheReason)
{
    // These messages are reused by every way of leaving the value out or giving a bad one, so each
    // spelling must be refused with the same words.
    const std::string folder = "option -o/--output needs a folder";
    const std::string jobs = "option -j/--jobs needs a number of jobs from 1 to 256";
    const struct
    {
        std::vector<const char *> arguments;
        std::string error;
    } cases[] = {
        {{"-x", "x"}, "unknown option '-x'"},
        {{"-qx", "x"}, "unknown option '-x' in '-qx'"},
        {{"--bogus", "x"}, "unknown option '--bogus'"},
        {{"--bogus=1", "x"}, "unknown option '--bogus=1'"},
        {{"--quiet=yes", "x"}, "option --quiet takes no value"},
        {{"--outp", "o", "x"}, "unknown option '--outp'"},
        // A missing value: at the end, or where an option stands, never taking that option.
        {{"x", "-o"}, folder},
        {{"-o", "-q", "x"}, folder},
        {{"-o", "--", "x"}, folder},
        {{"-qo"}, folder},
        {{"--output=", "x"}, folder},
        {{"-o", "", "x"}, folder},
        {{"--base", "--keep-tree", "x"}, "option --base needs a folder"},
        {{"-j", "0", "x"}, jobs},
        {{"-j257", "x"}, jobs},
        {{"--jobs", "-2", "x"}, jobs},
        {{"-j", "4x", "x"}, jobs},
        {{"--ext", "/x", "x"}, "option --ext needs an extension such as mp3"},
        {{"--ext", ".", "x"}, "option --ext needs an extension such as mp3"},
        {{"--ext=*", "x"}, "option --ext needs an extension such as mp3"},
        {{"--format", "ogg", "x"}, "option --format needs aac or m4a"},
        {{"--format"}, "option --format needs aac or m4a"},
        {{"--time-limit", "-1", "x"}, "option --time-limit needs a number of seconds (0 for no limit)"},
        {{"--shard", "3/2", "x"}, "option --shard needs K/N, a part K from 1 to N"},
        {{"--shard=0/2", "x"}, "option --shard needs K/N, a part K from 1 to N"},
        {{"-b", "fast", "x"}, engine::BitRateRefusal("fast")},
        {{"x", "-b"}, "option -b/--bitrate needs a bit rate in kbit/s"},
        {{"", "x"}, "an empty path was given"},
        {{"-q"}, "no file or folder given"},
        {{"-q", "--json", "x"}, "--quiet and --json cannot be used together"},
        {{"--keep-tree", "x"}, "--keep-tree needs an output folder (-o DIR)"},
        {{"--base", "b", "x"}, "--base needs an output folder (-o DIR)"},
        {{"--format", "m4a", "--id3", "x"},
         "--id3 is for --format aac; an .m4a file carries the tags unless --no-tags"},
        {{"--replaygain", "x"}, "--replaygain writes tags: it needs --format m4a, or --id3 for --format aac"},
        {{"--replaygain", "--format", "m4a", "--no-tags", "x"}, "--replaygain writes tags, which --no-tags leaves out"},
        {{"--id3", "--no-tags", "x"}, "--id3 writes the source's tags, which --no-tags leaves out"},
        {{"--replaygain", "--id3", "--no-tags", "x"}, "--id3 writes the source's tags, which --no-tags leaves out"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(Joined(c.arguments));
        const CliOptions parsed = Parse(c.arguments);
        // Each refusal must set the action to Invalid as well as give the reason, so the caller
        // can rely on either one.
        EXPECT_EQ(parsed.action, CliOptions::Action::Invalid);
        // The error text must match exactly. The bit-rate case takes its expected text from
        // engine::BitRateRefusal, so it follows that function's wording.
        EXPECT_EQ(parsed.error, c.error);
    }
}

} // namespace
