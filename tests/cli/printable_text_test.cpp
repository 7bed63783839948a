// SPDX-License-Identifier: GPL-3.0-or-later
// Names as the command line prints them in its text lines.
#include "cli/printable_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PrintableText, EscapesWhatATerminalWouldObeyAndKeepsTheRest)
{
    const struct
    {
        std::string text;
        std::string printed;
    } cases[] = {
        {"01 Été – € 🎵.mp3", "01 Été – € 🎵.mp3"},
        {"tab\tnew\nline\rbell\x07\x1b[31m\x7f", "tab\\tnew\\nline\\rbell\\x07\\x1b[31m\\x7f"},
        {"back\\slash\\n", "back\\\\slash\\\\n"},
        {"utf8 csi \xc2\x9b"
         "2J",
         "utf8 csi \\u009b2J"},
        {"latin-1 caf\xe9 and csi \x9b"
         "7m",
         "latin-1 caf\xe9 and csi \\x9b7m"},
        {"cut euro \xe2\x82", "cut euro \xe2\\x82"},
        {"line\xe2\x80\xa8sep rlo\xe2\x80\xae"
         "evil.exe isolate\xe2\x81\xa6",
         "line\\u2028sep rlo\\u202eevil.exe isolate\\u2066"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cli::PrintableText(c.text), c.printed) << c.text;
}

} // namespace
