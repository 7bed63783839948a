// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace cli {

enum class OptionId {
    Output,
    KeepTree,
    Base,
    Ext,
    Format,
    NoTags,
    Id3,
    Overwrite,
    Update,
    PortableNames,
    RenameClashes,
    Jobs,
    Bitrate,
    TimeLimit,
    NoPlaylists,
    ReplayGain,
    Shard,
    List,
    Quiet,
    Json,
    Help,
    Version,
};

/** What the shell offers for an option's value. */
enum class ValueCompletion {
    Nothing,
    Folder,
    Words, // the row's fixed words
    ProcessorCount, // the numbers from 1 to the processors
};

/** One option of the command line, as parsed, shown by --help and completed by the shell. */
struct OptionRow
{
    OptionId id;
    char shortName; // '\0': none
    std::string_view longName; // without the leading "--"
    std::string_view valueName; // empty: the option takes no value
    ValueCompletion completes;
    std::string_view words; // space separated, for ValueCompletion::Words
    std::string_view help; // lines joined by '\n'
};

/** Every option, in the order --help lists them. */
std::span<const OptionRow> OptionTable();

/** The row of "--name" or "-c"; null when there is none. */
const OptionRow *FindLongOption(std::string_view name);
const OptionRow *FindShortOption(char name);

/** "-o/--output" or "--base", as messages name an option. */
std::string OptionNames(const OptionRow &row);

/** The option lines of --help, one block a row, help aligned in one column. */
std::string OptionHelpLines();

} // namespace cli
