// SPDX-License-Identifier: GPL-3.0-or-later
#include "driver_client.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QThread>

#include <csignal>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef CONVERSION_DRIVER_PATH
#error "CONVERSION_DRIVER_PATH names the program that drives the main window in a child process"
#endif

namespace {
// Runs the program that drives the main window in a child process and reads back its standard
// output as one JSON object per line. When the test runs as root, the child and the files it needs
// are handed to the nobody user, with setpriv as the wrapper. The child gets HOME and TMPDIR set
// to the given folder and the offscreen Qt platform. Other helpers change file modes and find,
// wait for or kill the processes whose working directory is a given folder, by scanning /proc.
const QStringList Setpriv{"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"};

bool IsRoot()
{
    return ::geteuid() == 0;
}
} // namespace

// Only the lines that the start step prints carry "messages"; the {"closed":true} line is left
// out.
QList<QJsonObject> DriverOutput::runs() const
{
    QList<QJsonObject> found;
    for (const QJsonObject &line : lines)
        if (line.contains(QLatin1String("messages")))
            found << line;
    return found;
}

bool DriverOutput::closed() const
{
    // Empty output counts as not closed; only the last line is checked.
    return !lines.isEmpty() && lines.last().value(QLatin1String("closed")).toBool();
}

bool CanRunUnprivileged()
{
    // Without root there is no user to switch to, so the commands run as this user.
    if (!IsRoot())
        return true;
    QProcess check;
    // mid(1, size - 2) keeps the three options and drops both the program name and the trailing
    // "--", so this runs "setpriv --reuid=nobody --regid=nogroup --clear-groups true".
    check.start(Setpriv.first(), Setpriv.mid(1, Setpriv.size() - 2) + QStringList{"true"});
    // A run that takes more than 10 s, crashes or exits with a nonzero code gives false.
    return check.waitForFinished(10000) && check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0;
}

QStringList UnprivilegedCommand(const QStringList &command)
{
    return IsRoot() ? Setpriv + command : command;
}

void PrepareDriver(QProcess &process, const QStringList &steps, DriverUser user, const QString &home)
{
    QStringList command = QStringList{QStringLiteral(CONVERSION_DRIVER_PATH)} + steps;
    if (user == DriverUser::Unprivileged)
        command = UnprivilegedCommand(command);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("TMPDIR"), home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    // TEMP is removed so that only the driver's temp step sets it.
    environment.remove(QStringLiteral("TEMP"));
    process.setProcessEnvironment(environment);
    // The program is setpriv when the command is wrapped, and otherwise the driver itself.
    process.setProgram(command.takeFirst());
    process.setArguments(command);
}

DriverOutput ReadDriverOutput(QProcess &process, bool finished)
{
    DriverOutput output;
    // A timeout, or a crash, leaves finished false.
    output.finished = finished && process.exitStatus() == QProcess::NormalExit;
    output.exitCode = process.exitCode();
    for (const QByteArray &line : process.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            output.lines << QJsonDocument::fromJson(line).object();
    output.standardError = QString::fromLocal8Bit(process.readAllStandardError());
    return output;
}

DriverOutput RunDriver(const QStringList &steps, DriverUser user, const QString &home, int timeoutMs)
{
    QProcess process;
    PrepareDriver(process, steps, user, home);
    process.start();
    const bool finished = process.waitForFinished(timeoutMs);
    if (!finished) {
        // The process is killed and waited for so that the output it wrote before the timeout can
        // still be read.
        process.kill();
        process.waitForFinished();
    }
    return ReadDriverOutput(process, finished);
}

bool SetMode(const QString &path, unsigned mode)
{
    return ::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)) == 0;
}

unsigned UnprivilegedUserId()
{
    if (!IsRoot())
        return ::getuid();
    const passwd *user = ::getpwnam("nobody");
    // If nobody does not exist, this gives 0.
    return user ? user->pw_uid : 0;
}

bool GiveToUnprivileged(const QString &path)
{
    if (!IsRoot())
        return true;
    const passwd *user = ::getpwnam("nobody");
    const group *nogroup = ::getgrnam("nogroup");
    if (!user || !nogroup)
        return false;
    auto give = [&](const QString &entry) {
        // lchown changes a symbolic link itself rather than its target.
        return ::lchown(QFile::encodeName(entry).constData(), user->pw_uid, nogroup->gr_gid) == 0;
    };
    bool ok = give(path);
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        ok = give(it.next()) && ok;
    return ok;
}

QList<int> ProcessesWorkingIn(const QString &folder)
{
    // The canonical path is compared with the link target of each /proc/PID/cwd.
    const QString wanted = QFileInfo(folder).canonicalFilePath();
    QList<int> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isProcess = false;
        // Entries that are not numbers, such as "self", are not processes and are skipped.
        const int pid = entry.toInt(&isProcess);
        if (isProcess && QFileInfo(QStringLiteral("/proc/%1/cwd").arg(pid)).symLinkTarget() == wanted)
            found << pid;
    }
    return found;
}

bool NoProcessLeftIn(const QString &folder, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!ProcessesWorkingIn(folder).isEmpty()) {
        if (deadline.hasExpired())
            return false;
        // The check runs again every 20 ms; false comes back only once the deadline has passed
        // with a process still there.
        QThread::msleep(20);
    }
    return true;
}

void EndProcessesIn(const QString &folder)
{
    for (int pid : ProcessesWorkingIn(folder))
        ::kill(pid, SIGKILL);
}

QStringList JsonTexts(const QJsonValue &array)
{
    QStringList texts;
    // A value that is not an array gives an empty list, and an element that is not a string
    // becomes an empty string.
    for (const QJsonValue &value : array.toArray())
        texts << value.toString();
    return texts;
}
