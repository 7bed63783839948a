// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window_command_line.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

using Action = WindowCommandLine::Action;

TEST(WindowCommandLine, HelpVersionOrTheWindowWithFilesAndEverythingElseRefused)
{
    // Relative file names are expected to resolve against the current folder, so expected paths
    // are built from it plus '/'.
    const QString here = QDir::currentPath() + '/';
    // An empty textHolds matches any text, and paths default to none. A single dash is read as a
    // bundle of one-letter options, so "-platform" is refused letter by letter, and "--" turns the
    // next word into a path. A folder loses its trailing slash, --help wins over a later file, and
    // a value given to --version is refused.
    const struct
    {
        QStringList arguments;
        Action action;
        const char *textHolds;
        QStringList paths = {};
    } cases[] = {
        {{}, Action::OpenWindow, ""},
        {{"tallowmere"}, Action::OpenWindow, ""},
        {{"tallowmere", "--help"}, Action::ShowHelp, "Usage: tallowmere [options] [FILE|FOLDER...]\n"},
        {{"tallowmere", "-h"}, Action::ShowHelp, "  --version "},
        {{"tallowmere", "--version"}, Action::ShowVersion, "tallowmere " TALLOWMERE_VERSION "\n"},
        {{"tallowmere", "--bitrate", "128"}, Action::Refuse, "Unknown option 'bitrate'."},
        {{"tallowmere", "-platform", "offscreen"}, Action::Refuse, "Unknown options: p, l, a, t, f, o, r, m."},
        {{"tallowmere", "song.mp3", "/music/Album/"}, Action::OpenWindow, "", {here + "song.mp3", "/music/Album"}},
        {{"tallowmere", "--", "--help"}, Action::OpenWindow, "", {here + "--help"}},
        {{"tallowmere", "--help", "song.mp3"}, Action::ShowHelp, "Usage:"},
        {{"tallowmere", "--bitrate", "song.mp3"}, Action::Refuse, "Unknown option 'bitrate'."},
        {{"tallowmere", "--version=2"}, Action::Refuse, "--version"},
    };
    for (const auto &c : cases) {
        // SCOPED_TRACE adds the joined arguments to every failure in this iteration, so the
        // failing case can be told apart.
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const WindowCommandLine line = ParseWindowCommandLine(c.arguments);
        EXPECT_EQ(line.action, c.action);
        EXPECT_TRUE(line.text.contains(QString::fromUtf8(c.textHolds))) << line.text.toStdString();
        EXPECT_EQ(line.paths, c.paths);
        // Every refusal must end with the same hint to run with --help, whatever the message
        // before it.
        if (c.action == Action::Refuse) {
            EXPECT_TRUE(line.text.endsWith("Try 'tallowmere --help' for more information.\n"));
        }
    }
}

} // namespace
