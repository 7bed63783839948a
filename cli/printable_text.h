// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace cli {

/**
 * `text` for a terminal or a line-based report: control characters (C0, DEL and, in UTF-8, C1)
 * become escapes such as `\n`, `\x1b` and `\u009b`, so a file name can neither break a line nor
 * send the terminal a command. Every other byte, UTF-8 or not, is kept.
 */
std::string PrintableText(std::string_view text);

} // namespace cli
