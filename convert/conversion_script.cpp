// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/conversion_script.h"

#include <QStringList>

namespace {
bool IsWindows(PathStyle style)
{
    return style == PathStyle::Windows;
}

QString WindowsScript(const QString &tempFolder)
{
    const auto quoted = [&](const char *name) {
        // Double quotes keep a TEMP folder with spaces as one argument to each command, and the
        // Windows separator is used whatever the caller's style is.
        return u'"' + TempFilePath(tempFolder, QLatin1String(name), PathStyle::Windows) + u'"';
    };
    const QStringList lines = {
        QStringLiteral("lame --decode ") + quoted(TempName::AudioMp3) + u' ' + quoted(TempName::AudioWav),
        QStringLiteral("aacenc ") + quoted(TempName::AudioWav),
        QStringLiteral("del ") + quoted(TempName::AudioNfo),
        QStringLiteral("del ") + quoted(TempName::AudioWav),
    };
    // CR LF goes between lines and none after the last one, unlike the POSIX script, which ends
    // every line with LF.
    return lines.join(QStringLiteral("\r\n"));
}

QString PosixScript(const QString &tempFolder)
{
    // A folder name starting with '-' would be read as an option; "./" keeps it a path.
    const QString folder = tempFolder.startsWith(u'-') ? QStringLiteral("./") + tempFolder : tempFolder;
    // The quoting takes the prefixed folder, so "-tmp" yields './-tmp/audio.mp3' in single quotes.
    const auto quoted = [&](const char *name) {
        return PosixShellQuoted(TempFilePath(folder, QLatin1String(name), PathStyle::Posix));
    };
    const QStringList lines = {
        QStringLiteral("./lame --decode ") + quoted(TempName::AudioMp3) + u' ' + quoted(TempName::AudioWav),
        QStringLiteral("./aacenc ") + quoted(TempName::AudioWav),
        QStringLiteral("rm -f ") + quoted(TempName::AudioNfo),
        QStringLiteral("rm -f ") + quoted(TempName::AudioWav),
    };
    return lines.join(u'\n') + u'\n';
}
} // namespace

QString ScriptFileName(PathStyle style)
{
    return IsWindows(style) ? QStringLiteral("mp32acc.bat") : QStringLiteral("mp32acc.sh");
}

QString LameFileName(PathStyle style)
{
    return IsWindows(style) ? QStringLiteral("lame.exe") : QStringLiteral("lame");
}

QString AacencFileName(PathStyle style)
{
    return IsWindows(style) ? QStringLiteral("aacenc.exe") : QStringLiteral("aacenc");
}

QString TempFilePath(const QString &tempFolder, const QString &name, PathStyle style)
{
    // No separator is trimmed: a folder "/tmp/" gives "/tmp//audio.mp3".
    return tempFolder + QLatin1Char(SeparatorOf(style)) + name;
}

QString PosixShellQuoted(const QString &text)
{
    QString quoted = text;
    // Each quote closes the quoted run, adds an escaped quote and reopens it: it's becomes
    // 'it'\''s'.
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

QString ConversionScriptText(const QString &tempFolder, PathStyle style)
{
    // Any style other than Windows gets the POSIX script.
    return IsWindows(style) ? WindowsScript(tempFolder) : PosixScript(tempFolder);
}
