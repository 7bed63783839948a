// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/conversion_script.h"
#include "convert/process_runner.h"
#include "test_files.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// The Windows form joins its four commands with CRLF and has no line ending after the last one,
// while the Posix form ends every line, the last included, with a newline.
TEST(ConversionScript, WindowsFormIsTheFourLineBatchFile)
{
    EXPECT_EQ(ConversionScriptText(QStringLiteral(R"(C:\Temp)"), PathStyle::Windows),
              QStringLiteral("lame --decode \"C:\\Temp\\audio.mp3\" \"C:\\Temp\\audio.wav\"\r\n"
                             "aacenc \"C:\\Temp\\audio.wav\"\r\n"
                             "del \"C:\\Temp\\audio.nfo\"\r\n"
                             "del \"C:\\Temp\\audio.wav\""));
    // The folder goes in unchanged: spaces and a trailing backslash included.
    const QString spaced = ConversionScriptText(QStringLiteral(R"(D:\My Temp\)"), PathStyle::Windows);
    // The expected text is a raw string, so the doubled backslash before audio.mp3 is the folder's
    // own trailing backslash followed by the separator the script adds.
    EXPECT_TRUE(spaced.startsWith(QStringLiteral(R"(lame --decode "D:\My Temp\\audio.mp3" "D:\My Temp\\audio.wav")"
                                                 "\r\n")));
}

TEST(ConversionScript, PosixFormQuotesEveryPathAndCallsTheToolsInTheWorkingFolder)
{
    // Every path is wrapped in single quotes, and each tool is called with a leading "./" so that
    // it is found in the working folder rather than on the search path.
    EXPECT_EQ(ConversionScriptText(QStringLiteral("/tmp/tallowmere-1000"), PathStyle::Posix),
              QStringLiteral("./lame --decode '/tmp/tallowmere-1000/audio.mp3' '/tmp/tallowmere-1000/audio.wav'\n"
                             "./aacenc '/tmp/tallowmere-1000/audio.wav'\n"
                             "rm -f '/tmp/tallowmere-1000/audio.nfo'\n"
                             "rm -f '/tmp/tallowmere-1000/audio.wav'\n"));
    // A single quote inside the folder name is written as close quote, escaped quote, reopen
    // quote; section picks the second line, the aacenc call.
    EXPECT_EQ(ConversionScriptText(QStringLiteral("/tmp/it's"), PathStyle::Posix).section(u'\n', 1, 1),
              QStringLiteral(R"(./aacenc '/tmp/it'\''s/audio.wav')"));
    // A relative folder that starts with '-' must not read as an option.
    EXPECT_EQ(ConversionScriptText(QStringLiteral("-rf"), PathStyle::Posix).section(u'\n', 2, 2),
              QStringLiteral("rm -f './-rf/audio.nfo'"));
}

// TempFilePath joins folder and name with one separator and trims nothing, so a folder that
// already ends in "/" gives a doubled slash, as the last check shows.
TEST(ConversionScript, FixedNamesAndPathsPerStyle)
{
    EXPECT_EQ(ScriptFileName(PathStyle::Windows), QStringLiteral("mp32acc.bat"));
    EXPECT_EQ(ScriptFileName(PathStyle::Posix), QStringLiteral("mp32acc.sh"));
    EXPECT_EQ(LameFileName(PathStyle::Windows), QStringLiteral("lame.exe"));
    EXPECT_EQ(LameFileName(PathStyle::Posix), QStringLiteral("lame"));
    EXPECT_EQ(AacencFileName(PathStyle::Windows), QStringLiteral("aacenc.exe"));
    EXPECT_EQ(AacencFileName(PathStyle::Posix), QStringLiteral("aacenc"));
    EXPECT_EQ(TempFilePath(QStringLiteral(R"(C:\Temp)"), TempName::AudioMp3, PathStyle::Windows),
              QStringLiteral(R"(C:\Temp\audio.mp3)"));
    EXPECT_EQ(TempFilePath(QStringLiteral("/tmp/t/"), TempName::AudioAac, PathStyle::Posix),
              QStringLiteral("/tmp/t//audio.aac"));
}

// The stub tools end every argument with a NUL byte, so the split leaves one empty piece after the
// final terminator; dropping it leaves exactly the recorded arguments.
QStringList RecordedArguments(const QString &file)
{
    QStringList arguments = QString::fromUtf8(ReadTestFile(file)).split(QChar(0));
    if (!arguments.isEmpty() && arguments.last().isEmpty())
        arguments.removeLast();
    return arguments;
}

// Hidden and system entries are listed too, so that a stray file made by a shell expansion shows
// up even if its name starts with a dot; sorting makes the comparison independent of iteration
// order.
QStringList AllEntries(const QString &root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(root).relativeFilePath(it.next());
    entries.sort();
    return entries;
}

// The script runs for real in a folder whose name is full of shell syntax; stub tools
// record the arguments they receive.
TEST(ConversionScript, NoCharacterOfTheFolderNameChangesACommand)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // The name holds quotes, variables, backquotes, a command substitution, a semicolon, a
    // newline, a tilde and a glob; if any of them were interpreted, a file such as tick, pwned or
    // semi would appear, or an argument would change.
    const QString folderName = QStringLiteral("T a'b \"q\" $HOME `touch tick` $(touch pwned); touch semi\nline2 ~ *");
    ASSERT_TRUE(QDir(root.path()).mkdir(folderName));
    const QString temp = QDir(root.path()).filePath(folderName);

    // The lame stub records its arguments and writes the file named by its third argument, so the
    // aacenc step finds its input.
    WriteTestFile(TempFilePath(temp, LameFileName(PathStyle::Posix), PathStyle::Posix),
                  "#!/bin/sh\nprintf '%s\\0' \"$@\" > lame.args\nprintf wav > \"$3\"\n", OwnerProgram);
    // The aacenc stub strips ".wav" from its first argument to write audio.aac beside it.
    WriteTestFile(TempFilePath(temp, AacencFileName(PathStyle::Posix), PathStyle::Posix),
                  "#!/bin/sh\nprintf '%s\\0' \"$@\" > aacenc.args\nprintf aac > \"${1%.wav}.aac\"\n", OwnerProgram);
    const QString script = TempFilePath(temp, ScriptFileName(PathStyle::Posix), PathStyle::Posix);
    WriteTestFile(script, ConversionScriptText(temp, PathStyle::Posix).toUtf8());
    WriteTestFile(TempFilePath(temp, TempName::AudioMp3, PathStyle::Posix), "mp3");
    WriteTestFile(TempFilePath(temp, TempName::AudioNfo, PathStyle::Posix), "mp3");

    // The script path is passed in double quotes, and temp is the working folder, so the script's
    // "./lame" and "./aacenc" resolve to the stubs.
    EXPECT_EQ(RunAndWait(u'"' + script + u'"', 0, temp), 0);

    const auto inTemp = [&](const char *name) { return TempFilePath(temp, QLatin1String(name), PathStyle::Posix); };
    EXPECT_EQ(RecordedArguments(inTemp("lame.args")),
              QStringList({"--decode", inTemp(TempName::AudioMp3), inTemp(TempName::AudioWav)}));
    EXPECT_EQ(RecordedArguments(inTemp("aacenc.args")), QStringList({inTemp(TempName::AudioWav)}));
    const QString prefix = folderName + u'/';
    // audio.nfo and audio.wav are absent because the script's rm lines removed them, and no file
    // made by an injected command appears anywhere under the root.
    EXPECT_EQ(AllEntries(root.path()),
              QStringList({folderName, prefix + "aacenc", prefix + "aacenc.args", prefix + "audio.aac",
                           prefix + "audio.mp3", prefix + "lame", prefix + "lame.args", prefix + "mp32acc.sh"}));
}
} // namespace
