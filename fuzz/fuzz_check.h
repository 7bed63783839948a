// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

// Stops the run on a broken invariant, naming it and the input it broke on (through the
// FuzzDetail overload for the input's type); libFuzzer saves the input as a crash artifact.
#define FUZZ_CHECK(condition, detail)                                                                                  \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n  input: %s\n", __FILE__, __LINE__, #condition,         \
                         FuzzDetail(detail).c_str());                                                                  \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)

inline std::string FuzzDetail(const char *text)
{
    return text;
}
