// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/option_table.h"

#include <algorithm>
#include <array>

namespace cli {

namespace {

using enum OptionId;
using enum ValueCompletion;

// These are the words the shell offers for --ext.
constexpr std::string_view AudioExtensions = "mp3 flac wav ogg opus m4a aac wma mp2 aiff aif ape wv mpc ac3 alac";

// The rows are in --help order. Both finders search linearly, so a duplicated name resolves to its
// first row. A '\n' in a help string starts a new line that OptionHelpLines indents to HelpColumn.
constexpr std::array Rows{
    OptionRow{Output, 'o', "output", "DIR", Folder, "",
              "write the results into DIR (made if missing); default: beside each source"},
    OptionRow{KeepTree, '\0', "keep-tree", "", Nothing, "",
              "below DIR, keep each result's path relative to the folder it was found in"},
    OptionRow{Base, '\0', "base", "BASE", Folder, "",
              "below DIR, keep each result's path relative to BASE, whatever folders or\n"
              "files are named (each must lie below BASE); implies --keep-tree"},
    OptionRow{Ext, '\0', "ext", "EXT", Words, AudioExtensions,
              "take files with this extension from folders (repeatable; default mp3;\n"
              "letter case does not matter)"},
    OptionRow{Format, '\0', "format", "FORMAT", Words, "aac m4a",
              "aac: raw AAC (default); m4a: MP4 audio cut to the source's exact length"},
    OptionRow{NoTags, '\0', "no-tags", "", Nothing, "",
              "m4a: leave out the source's tags and cover (carried over by default; a\n"
              "source without a picture gets cover, folder, front or album .jpg/.png\n"
              "from its folder)"},
    OptionRow{Id3, '\0', "id3", "", Nothing, "",
              "aac: write the source's text tags as an ID3v2.4 tag at the start of the\n"
              "file (no picture: covers need --format m4a)"},
    OptionRow{Overwrite, '\0', "overwrite", "", Nothing, "",
              "replace existing results (default: skip whole ones; a file under a\n"
              "result's name that is empty, no AAC or too short is converted again)"},
    OptionRow{Update, 'u', "update", "", Nothing, "",
              "also convert again a result whose source (or, for m4a, the folder's\n"
              "cover art) was modified after it"},
    OptionRow{PortableNames, '\0', "portable-names", "", Nothing, "",
              "make result names valid on FAT, exFAT and NTFS (? : * \" < > | \\ and\n"
              "control characters to _, no trailing dots or spaces, CON, NUL... get _,\n"
              "at most 255 UTF-16 units); on by default when DIR is on such a file system"},
    OptionRow{RenameClashes, '\0', "rename-clashes", "", Nothing, "",
              "where sources would get one result name (or one that differs only in\n"
              "case where case does not count), keep them all: the source first in\n"
              "byte order of its full path keeps the name, the others get NAME (2),\n"
              "NAME (3)... in that order, skipping names taken by a source or result"},
    OptionRow{Jobs, 'j', "jobs", "N", ProcessorCount, "",
              "files converted at once (default: the processors this process may use);\n"
              "a long MP3 or WAV (about ten minutes and more) is cut into segments that\n"
              "idle jobs help encode, with the same result at any N"},
    OptionRow{Bitrate, 'b', "bitrate", "KBPS", Words, "64 96 128 160 192 256 320",
              "average bit rate in kbit/s (default: 64 per channel, 128 for stereo); past\n"
              "the encoder's most for the source (6144 bits per channel and frame), its\n"
              "most, with a warning"},
    OptionRow{TimeLimit, '\0', "time-limit", "S", Nothing, "",
              "processor seconds one file may take (default: 60 plus half its audio's\n"
              "length; a file whose reads stand still for 60 s fails too); 0: no limit"},
    OptionRow{NoPlaylists, '\0', "no-playlists", "", Nothing, "",
              "with -o: leave out the .m3u and .m3u8 playlists found in the folders (by\n"
              "default each is written into DIR, naming the results in place of the\n"
              "sources)"},
    OptionRow{ReplayGain, '\0', "replaygain", "", Nothing, "",
              "measure each result's loudness (EBU R128) as it is encoded and tag it\n"
              "with ReplayGain 2.0 track gain and peak, and album gain and peak over\n"
              "the files of each source folder (m4a, or aac with --id3)"},
    OptionRow{Shard, '\0', "shard", "K/N", Nothing, "",
              "deal the inputs, sorted by path, into N parts of about equal size and\n"
              "convert part K (every part K of N agrees, run anywhere)"},
    OptionRow{List, '\0', "list", "", Nothing, "",
              "print what a run would do with each file (convert, skip, update, redo,\n"
              "overwrite, blocked, unreadable), its source and its result,\n"
              "tab-separated (with --json, one JSON object each); convert nothing"},
    OptionRow{Quiet, 'q', "quiet", "", Nothing, "", "print only failures (not with --json)"},
    OptionRow{Json, '\0', "json", "", Nothing, "", "print one JSON object per file on standard output"},
    OptionRow{Help, 'h', "help", "", Nothing, "", "show this text"},
    OptionRow{Version, '\0', "version", "", Nothing, "", "show the version"},
};

// The column the help starts in. A longer option head is followed by two spaces: help2man, which
// writes the manual page from --help, takes one space as part of the option.
constexpr std::size_t HelpColumn = 22;

// With a short name the head reads "  -o, --output DIR", which is 18 characters. Without one, six
// spaces stand in for "  -o, ", so the long names stay aligned: "      --keep-tree".
std::string OptionHead(const OptionRow &row)
{
    std::string head = row.shortName ? std::string("  -") + row.shortName + ", " : std::string(6, ' ');
    head += "--";
    head += row.longName;
    if (!row.valueName.empty()) {
        head += ' ';
        head += row.valueName;
    }
    return head;
}

} // namespace

std::span<const OptionRow> OptionTable()
{
    // The span views the static array, so it stays valid for the whole program.
    return Rows;
}

const OptionRow *FindLongOption(std::string_view name)
{
    // The projection compares each row's longName with `name`. The leading "--" is not part of the
    // stored names.
    const auto row = std::ranges::find(Rows, name, &OptionRow::longName);
    return row == Rows.end() ? nullptr : &*row;
}

const OptionRow *FindShortOption(char name)
{
    const auto row = std::ranges::find(Rows, name, &OptionRow::shortName);
    // Many rows store '\0' for no short name. Without the `name` check, FindShortOption('\0')
    // would return the KeepTree row instead of null.
    return name == '\0' || row == Rows.end() ? nullptr : &*row;
}

std::string OptionNames(const OptionRow &row)
{
    // A row with a short name gives "-o/--output". A row without one gives just "--base".
    std::string names = row.shortName ? std::string("-") + row.shortName + "/" : std::string();
    return names + "--" + std::string(row.longName);
}

std::string OptionHelpLines()
{
    std::string text;
    for (const OptionRow &row : Rows) {
        std::string head = OptionHead(row);
        // The head is padded to HelpColumn, but always leaves at least two spaces before the help.
        // "      --portable-names" is 22 characters and grows to 24, not staying at 22. "  -b,
        // --bitrate KBPS" is 20 and is padded to 22.
        head.resize(std::max(HelpColumn, head.size() + 2), ' ');
        text += head;
        std::string_view help = row.help;
        // Each line before a '\n' is written, followed by a newline and 22 spaces, so the next
        // line starts in the help column. Help text without '\n' skips the loop and is written
        // whole below.
        for (std::size_t end = help.find('\n'); end != std::string_view::npos; end = help.find('\n')) {
            text.append(help.substr(0, end)).append("\n").append(HelpColumn, ' ');
            help.remove_prefix(end + 1);
        }
        // The last or only line of the help ends the row's block with its own newline.
        text.append(help).append("\n");
    }
    return text;
}

} // namespace cli
