// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_command_line.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {

// Exit status for a refused command line.
constexpr int ExitUsage = 2;

// Used in every message instead of the path the program was started by.
const QString ProgramName = QStringLiteral("tallowmere");

// A reason R becomes "tallowmere: R" followed by a line pointing to --help.
WindowCommandLine Refused(const QString &reason)
{
    return {WindowCommandLine::Action::Refuse,
            ProgramName + QStringLiteral(": ") + reason + QStringLiteral("\nTry '") + ProgramName
                + QStringLiteral(" --help' for more information.\n"),
            {}};
}

// QCommandLineParser names the program by the path it was started with (or not at all
// before the application object exists); the help, and the manual page made from it,
// name the command.
QString HelpText(const QCommandLineParser &parser)
{
    // The parser's own first line, its usage line, is cut off at the first line feed and replaced
    // with one that names the command.
    const QString text = parser.helpText();
    return QStringLiteral("Usage: ") + ProgramName + QStringLiteral(" [options] [FILE|FOLDER...]")
        + text.mid(text.indexOf(QLatin1Char('\n')));
}

} // namespace

// parse() is used rather than process(), so an unknown option comes back as a refusal instead of
// ending the program inside Qt.
WindowCommandLine ParseWindowCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Converts a batch of MP3 files into AAC files. Build a list of MP3 files in the window\n"
                       "(pick files, add a whole folder, drag files and folders onto the list, or load the\n"
                       "sample files), choose where the results go, and press \"Start Converting\".\n\n"
                       "Files and folders named on the command line are added to the list as a drop onto it\n"
                       "adds them: a file as it is named, a folder with every file in it and in the folders\n"
                       "within it, whatever its type (names that start with \"~\" are left out, and so are hidden\n"
                       "files unless read-only)."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Show the version and exit."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(QStringLiteral("FILE|FOLDER"), QStringLiteral("Files and folders to add to the list."),
                                 QStringLiteral("[FILE|FOLDER...]"));

    // A program started with no arguments at all, not even its name, still opens.
    if (!parser.parse(arguments.isEmpty() ? QStringList{ProgramName} : arguments))
        return Refused(parser.errorText());
    // Help is checked before version, so a command line with both shows the help.
    if (parser.isSet(help))
        return {WindowCommandLine::Action::ShowHelp, HelpText(parser), {}};
    if (parser.isSet(version))
        return {WindowCommandLine::Action::ShowVersion, ProgramName + QStringLiteral(" " TALLOWMERE_VERSION "\n"), {}};
    WindowCommandLine line;
    for (const QString &path : parser.positionalArguments())
        line.paths << QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return line;
}

int AnswerWindowCommandLine(const WindowCommandLine &line)
{
    const bool refused = line.action == WindowCommandLine::Action::Refuse;
    // Help and version go to standard output with status 0; a refusal goes to standard error with
    // status 2.
    std::fputs(line.text.toLocal8Bit().constData(), refused ? stderr : stdout);
    return refused ? ExitUsage : 0;
}
