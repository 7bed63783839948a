// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace platform {

/**
 * The Unicode simple case folding of one code point (CaseFolding.txt, statuses C and S): "A" and
 * "a" give "a", "Ä" and "ä" give "ä", "Ё" gives "ё". Each letter folds to one letter, as a file
 * system that ignores case (exFAT's up-case table, FAT, NTFS) matches one letter with another.
 */
char32_t CaseFolded(char32_t codePoint);

/**
 * `utf8` with every character case-folded (CaseFolded): two names that a file system ignoring case
 * takes for one fold alike. Bytes that are no valid UTF-8 (a Linux name may hold any) stay as they are.
 */
std::string CaseFolded(std::string_view utf8);

} // namespace platform
