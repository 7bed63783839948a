// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_line.h"

#include "engine/audio/bit_rate.h"

#include <optional>
#include <string_view>

namespace aacenc {

namespace {

// The action keeps its default Invalid, so main prints `error` and exits with the usage status.
CommandLine Invalid(std::string error)
{
    CommandLine line;
    line.error = std::move(error);
    return line;
}

} // namespace

CommandLine ParseCommandLine(int argc, const char *const *argv)
{
    CommandLine line;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // --help and --version take effect wherever they appear before --, and every argument
        // after them is ignored.
        if (!optionsEnded && argument == "--help") {
            line.action = CommandLine::Action::ShowHelp;
            return line;
        }
        if (!optionsEnded && argument == "--version") {
            line.action = CommandLine::Action::ShowVersion;
            return line;
        }
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && argument.starts_with("-b")) {
            // The value is taken either glued on ("-b96") or from the next argument ("-b 96").
            // Every argument starting with -b comes here, so "-bx" is refused by the bit rate
            // parser and not as an unknown option. A later -b replaces an earlier one.
            std::string_view value = argument.substr(2);
            if (value.empty()) {
                if (i + 1 >= argc)
                    return Invalid("option -b needs a bit rate in kbit/s");
                value = argv[++i];
            }
            const std::optional<long> bitRate = engine::BitRateFromKbpsText(value);
            if (!bitRate)
                return Invalid(engine::BitRateRefusal(value));
            line.bitRate = *bitRate;
        } else if (!optionsEnded && argument.size() > 1 && argument.front() == '-') {
            return Invalid("unknown option '" + std::string(argument) + "'");
        } else if (line.input.empty()) {
            line.input = argument;
            // An argument given as an empty string is refused here, before a later name could be
            // taken as the input.
            if (line.input.empty())
                return Invalid("the input file name is empty");
        } else {
            return Invalid("only one input file can be given");
        }
    }
    // This is reached when no name was given at all, for example with only "-b 128" or only "--".
    if (line.input.empty())
        return Invalid("no input file given");
    line.action = CommandLine::Action::Encode;
    return line;
}

std::string UsageText()
{
    return "Usage: aacenc [-b KBPS] INPUT.wav\n"
           "Encodes a WAV file into AAC-LC (ADTS) beside it: INPUT.aac, replacing an older file.\n"
           "Reads PCM with 16, 24 or 32 bits and float with 32 or 64 bits, 1 to 8 channels,\n"
           "and keeps the sample rate and the channels.\n"
           "\n"
           "  -b KBPS     average bit rate in kbit/s (default: 64 per channel, 128 for stereo)\n"
           "  --help      show this text\n"
           "  --version   show the version\n"
           "\n"
           "Exit status: 0 when INPUT.aac was written, 1 when the file could not be encoded\n"
           "(an older INPUT.aac is then left as it was), 2 for wrong arguments.\n";
}

} // namespace aacenc
