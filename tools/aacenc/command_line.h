// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace aacenc {

struct CommandLine
{
    enum class Action {
        Encode,
        ShowHelp,
        ShowVersion,
        Invalid,
    };

    Action action = Action::Invalid;
    std::string input;
    long bitRate = 0; // bit/s; 0 when not given
    std::string error; // why the arguments are invalid
};

/** Reads `aacenc [-b KBPS] [--] INPUT`, `--help` or `--version`. */
CommandLine ParseCommandLine(int argc, const char *const *argv);

/** The text `--help` prints. */
std::string UsageText();

} // namespace aacenc
