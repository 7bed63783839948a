// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class Dialogs;

namespace cli {

/** A file to convert. */
struct SourceFile
{
    std::filesystem::path path; // absolute
    std::filesystem::path root; // the folder it was found under; empty for a file given by name
    std::uintmax_t size = 0; // bytes, for the time left
};

/**
 * The files to convert, in the order given: a path that is not a folder is taken as it is (a
 * missing one fails when its turn comes); a folder is walked with the window's folder walk and
 * its skip rules, taking the files whose extension is one of `extensions` (lower case, compared
 * without regard to case). A file reached twice is taken once.
 */
std::vector<SourceFile> CollectInputs(const std::vector<std::string> &paths, const std::vector<std::string> &extensions,
                                      Dialogs &dialogs);

} // namespace cli
