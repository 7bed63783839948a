// SPDX-License-Identifier: GPL-3.0-or-later
#include "clean_up_at_exit.h"
#include "close_on_stop_signals.h"
#include "form1.h"
#include "guarded_application.h"
#include "qt_dialogs.h"
#include "window_command_line.h"
#include "base/settings.h"
#include "convert/process_runner.h"

#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

#include <cstdlib>

int main(int argc, char *argv[])
{
    // Read before the application object exists: --help and a refusal need no display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const WindowCommandLine commandLine = ParseWindowCommandLine(arguments);
    if (commandLine.action != WindowCommandLine::Action::OpenWindow)
        return AnswerWindowCommandLine(commandLine);

    GuardedApplication app(argc, argv);
    AppSettings settings;
    QtDialogs dialogs;
    app.setDialogs(&dialogs);

    Form1Services services;
    services.dialogs = &dialogs;
    services.settings = &settings;
    services.applicationFolder = QCoreApplication::applicationDirPath();
    services.desktopLookUp = [] { return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation); };
    services.homePage.uniform = UniformFromTimeOfDay;
    // Addresses and folders go to the desktop's opener (xdg-open); failures are not reported.
    services.homePage.open
        = [](const QString &address) { GShell(address, 2, QString(), QString(), QStringLiteral("open"), 0); };
    services.endProcess = [] {
        EndWaitedProcess();
        std::_Exit(0);
    };
    services.openFolder
        = [](const QString &folder) { GShell(folder, 5, QString(), QString(), QStringLiteral("open"), 0); };

    Form1 window(services);
    // A request to end (SIGTERM, SIGHUP, SIGINT) closes the window as the user would; a lost
    // display ends the program through exit(), which ends a run in progress the same way
    // first. Either way no tool goes on running and the run's files leave TEMP.
    CloseOnStopSignals closeOnStopSignals(window);
    const CleanUpAtExit abandonAtExit([&window] { window.abandonConversion(); });
    dialogs.setOwner(&window);
    window.Form_Load();
    window.move(window.screen()->availableGeometry().center() - window.rect().center());
    window.show();
    // Files named on the command line arrive as a drop onto the list would, once the window is up.
    if (!commandLine.paths.isEmpty())
        QTimer::singleShot(0, &window, [&window, &commandLine] { window.openPaths(commandLine.paths); });
    return app.exec();
}
