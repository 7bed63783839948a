// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_command_line.h"

#include <QCommandLineParser>

#include <cstdio>

namespace {

constexpr int ExitUsage = 2;

const QString ProgramName = QStringLiteral("tallowmere");

WindowCommandLine Refused(const QString &reason)
{
    return {WindowCommandLine::Action::Refuse,
            ProgramName + QStringLiteral(": ") + reason + QStringLiteral("\nTry '") + ProgramName
                + QStringLiteral(" --help' for more information.\n")};
}

// QCommandLineParser names the program by the path it was started with (or not at all
// before the application object exists); the help, and the manual page made from it,
// name the command.
QString HelpText(const QCommandLineParser &parser)
{
    const QString text = parser.helpText();
    return QStringLiteral("Usage: ") + ProgramName + QStringLiteral(" [options]")
        + text.mid(text.indexOf(QLatin1Char('\n')));
}

} // namespace

WindowCommandLine ParseWindowCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Converts a batch of MP3 files into AAC files. Build a list of MP3 files in the window\n"
                       "(pick files, add a whole folder, drag files and folders onto the list, or load the\n"
                       "sample files), choose where the results go, and press \"Start Converting\".\n\n"
                       "The window takes no file names on its command line; drop them onto its list."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Show the version and exit."));
    parser.addOption(help);
    parser.addOption(version);

    // A program started with no arguments at all, not even its name, still opens.
    if (!parser.parse(arguments.isEmpty() ? QStringList{ProgramName} : arguments))
        return Refused(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return Refused(QStringLiteral("the window takes no file names ('%1'); add them in its list")
                           .arg(parser.positionalArguments().constFirst()));
    if (parser.isSet(help))
        return {WindowCommandLine::Action::ShowHelp, HelpText(parser)};
    if (parser.isSet(version))
        return {WindowCommandLine::Action::ShowVersion, ProgramName + QStringLiteral(" " TALLOWMERE_VERSION "\n")};
    return {};
}

int AnswerWindowCommandLine(const WindowCommandLine &line)
{
    const bool refused = line.action == WindowCommandLine::Action::Refuse;
    std::fputs(line.text.toLocal8Bit().constData(), refused ? stderr : stdout);
    return refused ? ExitUsage : 0;
}
