// SPDX-License-Identifier: GPL-3.0-or-later
// One conversion run through the real main window, offscreen and without the pause
// before each item: fills the list, clicks "Start Converting" and prints the wall time
// and the CPU time (its own and its child processes') in seconds, from the click to
// the closing message. The tools go to TEMP as in any run.
//
//   conversion_bench OUTPUT_FOLDER MP3_FILE...
//
// Exits with 1 when the run did not end with "Done." alone or an output is missing.
#include "app/form1.h"
#include "base/settings.h"
#include "filelist/file_list_model.h"
#include "support/scripted_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>

namespace {
/** User and system time of this process and of every child process it has waited for. */
double CpuSeconds()
{
    double seconds = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        ::getrusage(who, &usage);
        seconds
            += usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return seconds;
}
} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.size() < 2) {
        err << "usage: conversion_bench OUTPUT_FOLDER MP3_FILE...\n";
        return 2;
    }
    const QString outputFolder = QFileInfo(arguments[0]).absoluteFilePath();
    QStringList sources;
    for (const QString &file : arguments.mid(1))
        sources << QFileInfo(file).absoluteFilePath();

    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    QDir(home.path()).mkpath(QStringLiteral("app"));
    AppSettings settings(home.filePath(QStringLiteral("Marrowind.conf")));
    settings.write(QStringLiteral("Option1"), QStringLiteral("True"));
    settings.write(QStringLiteral("Option2"), QStringLiteral("False"));
    settings.write(QStringLiteral("Text1"), outputFolder);
    ScriptedDialogs dialogs;

    Form1Services services;
    services.dialogs = &dialogs;
    services.settings = &settings;
    services.applicationFolder = home.filePath(QStringLiteral("app"));
    services.desktopLookUp = [&home] { return home.path(); };
    services.homePage.uniform = [] { return 0.5; };
    services.homePage.open = [](const QString &) {};
    services.endProcess = [] {};
    services.conversion.pauseMilliseconds = 0;

    Form1 form(services);
    form.Form_Load();
    form.show();
    form.fileList().append(sources);
    auto *start = form.findChild<QPushButton *>(QStringLiteral("PushButton2"));

    const double cpuBefore = CpuSeconds();
    QElapsedTimer clock;
    clock.start();
    start->click();
    const double seconds = clock.nsecsElapsed() / 1e9;
    const double cpu = CpuSeconds() - cpuBefore;

    bool ok = dialogs.errorTexts().isEmpty() && dialogs.messageTexts() == QStringList{QStringLiteral("Done.")};
    for (const QString &source : sources)
        ok = ok
            && QFileInfo(outputFolder + u'/' + QFileInfo(source).completeBaseName() + QStringLiteral(".aac")).size()
                > 0;
    if (!ok) {
        err << "the run failed: " << (dialogs.errorTexts() + dialogs.messageTexts()).join(QStringLiteral(" | "))
            << '\n';
        return 1;
    }
    out << QString::number(seconds, 'f', 3) << ' ' << QString::number(cpu, 'f', 3) << '\n';
    return 0;
}
