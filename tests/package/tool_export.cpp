// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the two tool programs a conversion run stages into a folder, the way the run stages
// them (the installed lame copied, aacenc from inside the program), so the libraries they link
// can be listed.
//   tool_export <folder>
#include "convert/tool_resources.h"

#include <cstdio>
#include <exception>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: tool_export <folder>\n", stderr);
        return 2;
    }
    try {
        StageTools(QString::fromLocal8Bit(argv[1]));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "tool_export: %s\n", error.what());
        return 1;
    }
    return 0;
}
