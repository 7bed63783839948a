// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on an X display of its own, told to end in the middle of a run: by a
// termination request, by a closed terminal, or by losing its display. Each ends it as
// closing the window does: the script and its tools end with it, and TEMP keeps only
// what any finished run leaves there (the staged copy of the last source).
#include "base/settings.h"
#include "matrix/driver_client.h"
#include "support/conversion_checks.h"
#include "support/media_helpers.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <functional>
#include <optional>

#ifndef TALLOWMERE_PROGRAM
#error "TALLOWMERE_PROGRAM names the built window program"
#endif

namespace {
// Three minutes of tone: the tools work on it for half a minute, long past the checks.
const SineWav LongTone{44100, 2, 180.0};
const QString WindowTitle = QStringLiteral("Tallowmere Software");
// "Start Converting" at its design place: twips (120, 5670), 7800 x 405, as pixels.
const QPoint StartButtonCentre(8 + 520 / 2, 378 + 27 / 2);

/** An Xvfb server on a display number it picks itself, so that parallel tests do not meet. */
class XServer
{
public:
    bool start()
    {
        server_.setProgram(QStringLiteral("Xvfb"));
        server_.setArguments({"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        server_.start();
        if (!server_.waitForStarted(10000))
            return false;
        const QDeadlineTimer deadline(20000);
        while (!server_.canReadLine() && !deadline.hasExpired())
            server_.waitForReadyRead(100);
        bool number = false;
        const int display = server_.readLine().trimmed().toInt(&number);
        if (!number)
            return false;
        display_ = QStringLiteral(":%1").arg(display);
        return true;
    }
    const QString &display() const { return display_; }
    /** Ends the server at once, as a lost connection to a remote display looks to its clients. */
    void kill()
    {
        server_.kill();
        server_.waitForFinished(5000);
    }
    ~XServer() { kill(); }

private:
    QProcess server_;
    QString display_;
};

/** Runs a program on the display to its end; its standard output, none when it failed. */
std::optional<QString> RunOn(const QString &display, const QString &program, const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

/** The id of the program's mapped main window; empty when none came within the time. */
QString WaitForWindow(const QString &display, QProcess &program)
{
    // Generous: a sanitized build starting on two cores shared with other tests can be slow.
    const QDeadlineTimer deadline(180000);
    while (!deadline.hasExpired() && program.state() == QProcess::Running) {
        const QString found
            = RunOn(display, QStringLiteral("xdotool"),
                    {"search", "--onlyvisible", "--name", QLatin1Char('^') + WindowTitle + QLatin1Char('$')})
                  .value_or(QString());
        if (!found.isEmpty())
            return found.section(QLatin1Char('\n'), 0, 0);
        QThread::msleep(100);
    }
    return {};
}

QString ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()).trimmed() : QStringLiteral("?");
}

/** What each thread of a process is waiting in, for a report on a program that does not answer. */
QString ThreadStates(qint64 pid)
{
    const QString tasks = QStringLiteral("/proc/%1/task/").arg(pid);
    QStringList states;
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString folder = tasks + task;
        states << QStringLiteral("%1 (%2) waits in %3, system call %4")
                      .arg(task, ReadAll(folder + "/comm"), ReadAll(folder + "/wchan"), ReadAll(folder + "/syscall"));
    }
    return states.join(QStringLiteral("; "));
}

bool WaitFor(const std::function<bool()> &condition, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}
} // namespace

class WindowStopTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void endingMidRunEndsTheToolsAndCleansTemp_data();
    void endingMidRunEndsTheToolsAndCleansTemp();

private:
    QTemporaryDir media_;
    QString longMp3_;
};

void WindowStopTest::initTestCase()
{
    // The checks need an X server and a way to click in it: without them they fail.
    for (const char *tool : {"Xvfb", "xdotool"})
        QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty(),
                 qPrintable(QStringLiteral("%1 is not installed (./dev.sh installs it)").arg(tool)));
    QVERIFY(media_.isValid());
    longMp3_ = media_.filePath("long tone.mp3");
    QVERIFY(MakeMp3(longMp3_, LongTone));
}

void WindowStopTest::endingMidRunEndsTheToolsAndCleansTemp_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("termination request (SIGTERM)") << "SIGTERM" << 0;
    QTest::newRow("closed terminal (SIGHUP)") << "SIGHUP" << 0;
    // Qt's X11 platform ends the program with exit(1) when its display goes.
    QTest::newRow("display lost") << "display" << 1;
}

void WindowStopTest::endingMidRunEndsTheToolsAndCleansTemp()
{
    QFETCH(QString, how);
    QFETCH(int, exitCode);

    QTemporaryDir scratch;
    const QString root = scratch.path();
    for (const char *folder : {"home", "config", "temp", "out"})
        QVERIFY(QDir(root).mkpath(folder));
    const QString temp = root + "/temp";
    {
        AppSettings settings(root + "/config/Marrowind.conf");
        settings.write(Setting::Option1, "True");
        settings.write(Setting::Option2, "False");
        settings.write(Setting::Text1, root + "/out/");
    }

    XServer server;
    QVERIFY2(server.start(), "Xvfb did not start");
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", server.display());
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("HOME", root + "/home");
    environment.insert("XDG_CONFIG_HOME", root + "/config");
    environment.insert("TEMP", temp);
    // No session bus: Qt asks one about the desktop while it starts, and one that is slow to
    // answer would hold the window back.
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + root + "/no-session-bus");
    // Qt's exit(1) for a lost display leaves fontconfig's caches, which only the application
    // object's end frees: a leak report then would be the library's, not the program's.
    if (how == "display" && environment.contains("ASAN_OPTIONS"))
        environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":detect_leaks=0");
    program.setProcessEnvironment(environment);
    // Kept in a file, so that it can be shown while the program still runs.
    const QString standardError = root + "/standard error.txt";
    program.setStandardErrorFile(standardError);
    // A file named on the command line is in the list once the window is up.
    program.start(QStringLiteral(TALLOWMERE_PROGRAM), {longMp3_});
    const auto cleanUp = qScopeGuard([&] {
        program.kill();
        program.waitForFinished(5000);
        EndProcessesIn(temp);
    });
    QVERIFY(program.waitForStarted(10000));

    const QString window = WaitForWindow(server.display(), program);
    QVERIFY2(!window.isEmpty(),
             qPrintable(QStringLiteral("no main window (program %1; its threads: %2); windows: %3; its output: %4")
                            .arg(program.state() == QProcess::Running ? "running" : "ended",
                                 ThreadStates(program.processId()),
                                 RunOn(server.display(), "xwininfo", {"-root", "-tree"}).value_or("none"),
                                 ReadAll(standardError))));
    QThread::msleep(300); // the list is filled on the window's first turn of its event loop
    QVERIFY(RunOn(server.display(), "xdotool",
                  {"mousemove", "--window", window, QString::number(StartButtonCentre.x()),
                   QString::number(StartButtonCentre.y()), "click", "1"}));
    // The run is in progress once the decoder writes its file and a tool works in TEMP.
    QVERIFY2(WaitFor([&] { return QFile::exists(temp + "/audio.wav") && !ProcessesWorkingIn(temp).isEmpty(); }, 30000),
             qPrintable("the run did not start: " + EntriesOf(temp).join(' ')));

    if (how == "display")
        server.kill();
    else
        QCOMPARE(::kill(static_cast<pid_t>(program.processId()), how == "SIGTERM" ? SIGTERM : SIGHUP), 0);

    QVERIFY2(program.waitForFinished(10000), "the program did not end");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
    if (how == "display")
        QVERIFY(ReadAll(standardError).contains("The X11 connection broke"));
    QVERIFY2(NoProcessLeftIn(temp, 5000), "the run's tools go on running");
    QCOMPARE(EntriesOf(temp), QStringList{"audio.mp3"});
    QCOMPARE(EntriesOf(root + "/out"), QStringList());
}

QTEST_MAIN(WindowStopTest)
#include "window_stop_test.moc"
