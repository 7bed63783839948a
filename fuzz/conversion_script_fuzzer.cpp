// SPDX-License-Identifier: GPL-3.0-or-later
// Any TEMP folder name gives a POSIX script of exactly the four fixed commands, the
// folder appearing only inside the path words.
#include "convert/conversion_script.h"
#include "fuzz_text.h"
#include "posix_words.h"

#include <cstddef>
#include <cstdint>

namespace {
void CheckSplitterOnKnownScripts()
{
    const auto split = SplitPosixCommands(QStringLiteral("a 'b c'  'd'\\''e' ''\n\n./x -f\n"));
    FUZZ_CHECK(split && *split == (QList<QStringList>{{"a", "b c", "d'e", ""}, {"./x", "-f"}}), "known script");
    for (const char *unsafe : {"a;b", "$x", "`x`", "a|b", "a>b", "\"a\"", "#a", "~", "a*", "x=1", "'open"})
        FUZZ_CHECK(!SplitPosixCommands(QString::fromLatin1(unsafe)), unsafe);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    CheckSplitterOnKnownScripts();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString folder = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString script = ConversionScriptText(folder, PathStyle::Posix);

    // A leading '-' would make the path an option of the tool, so such a folder goes in as ./-...
    const QString t = folder.startsWith(u'-') ? QStringLiteral("./") + folder : folder;
    const QList<QStringList> expected = {
        {"./lame", "--decode", t + "/audio.mp3", t + "/audio.wav"},
        {"./aacenc", t + "/audio.wav"},
        {"rm", "-f", t + "/audio.nfo"},
        {"rm", "-f", t + "/audio.wav"},
    };
    const auto commands = SplitPosixCommands(script);
    FUZZ_CHECK(commands.has_value(), script);
    FUZZ_CHECK(*commands == expected, script);
    FUZZ_CHECK(script.endsWith(u'\n'), script);
    return 0;
}
