// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace cli {

/**
 * `text` for a terminal or a line-based report: control characters (C0, DEL, C1 in UTF-8, and the
 * bytes 0x80 to 0x9F outside UTF-8), the line separators and bidirectional overrides, and the
 * backslash become escapes such as `\n`, `\x1b`, `\u009b`, `\u202e` and `\\`, so a file name can
 * neither break a line, nor send the terminal a command, nor show as another, and the text reads
 * back unambiguously. Every other byte, UTF-8 or not, is kept.
 */
std::string PrintableText(std::string_view text);

} // namespace cli
