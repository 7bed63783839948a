// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/process.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {
namespace ShellCode {
constexpr int Started = 42;
constexpr int FileNotFound = 2;
constexpr int PathNotFound = 3;
constexpr int AccessDenied = 5;
constexpr int OutOfMemory = 8;
constexpr int BadFormat = 11;
constexpr int NoAssociation = 31;
} // namespace ShellCode

int ShellCodeForErrno(int error)
{
    switch (error) {
    case ENOENT: return ShellCode::FileNotFound;
    case ENOTDIR: return ShellCode::PathNotFound;
    case EACCES:
    case EPERM: return ShellCode::AccessDenied;
    case ENOMEM: return ShellCode::OutOfMemory;
    case ENOEXEC: return ShellCode::BadFormat;
    default: return ShellCode::NoAssociation;
    }
}

/** The program to run with its arguments, or the shell failure code that replaces the start. */
struct Launch
{
    int failure = 0;
    std::vector<QByteArray> arguments; // arguments[0] is the program's path
};

Launch Failed(int code)
{
    Launch launch;
    launch.failure = code;
    return launch;
}

QString Unquoted(const QString &text)
{
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
        return text.mid(1, text.size() - 2);
    return text;
}

// "https://...", "mailto:..."; a one-letter scheme would be a Windows drive.
bool IsAddress(const QString &text)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(text).hasMatch();
}

Launch ThroughOpener(const QString &target)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return Failed(ShellCode::NoAssociation);
    Launch launch;
    launch.arguments = {QFile::encodeName(opener), QFile::encodeName(target)};
    return launch;
}

Launch PlanLaunch(const ShellRequest &request)
{
    const QString operation = request.operation.toLower();
    const bool open = operation.isEmpty() || operation == QLatin1String("open");
    const bool explore = operation == QLatin1String("explore");
    if (!open && !explore)
        return Failed(ShellCode::NoAssociation);

    if (!request.directory.isEmpty()) {
        struct stat folder
        { };
        if (::stat(QFile::encodeName(request.directory).constData(), &folder) != 0 || !S_ISDIR(folder.st_mode))
            return Failed(ShellCode::PathNotFound);
    }

    const QString file = Unquoted(request.file);
    if (file.isEmpty())
        return Failed(ShellCode::FileNotFound);
    if (IsAddress(file))
        return open ? ThroughOpener(file) : Failed(ShellCode::NoAssociation);

    // A relative name is looked for in the working folder, then, when it is a bare
    // program name, on the search path.
    QString path = file;
    if (!file.startsWith(u'/') && !request.directory.isEmpty())
        path = request.directory + u'/' + file;
    struct stat entry
    { };
    if (::stat(QFile::encodeName(path).constData(), &entry) != 0) {
        const int error = errno;
        const QString onSearchPath = file.contains(u'/') ? QString() : QStandardPaths::findExecutable(file);
        if (onSearchPath.isEmpty())
            return Failed(ShellCodeForErrno(error));
        path = onSearchPath;
        if (::stat(QFile::encodeName(path).constData(), &entry) != 0)
            return Failed(ShellCodeForErrno(errno));
    }

    // The child changes to the working folder before it starts the program.
    path = QFileInfo(path).absoluteFilePath();
    if (S_ISDIR(entry.st_mode))
        return ThroughOpener(path);
    if (!open)
        return Failed(ShellCode::NoAssociation);

    const QStringList parameters = QProcess::splitCommand(request.parameters);
    Launch launch;
    if (path.endsWith(QLatin1String(".sh"), Qt::CaseInsensitive)) {
        launch.arguments = {QByteArrayLiteral("/bin/sh"), QFile::encodeName(path)};
    } else if (S_ISREG(entry.st_mode) && (entry.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH))) {
        launch.arguments = {QFile::encodeName(path)};
    } else {
        return ThroughOpener(path);
    }
    for (const QString &parameter : parameters)
        launch.arguments.push_back(parameter.toLocal8Bit());
    return launch;
}

// Everything the child needs, prepared before the fork: after it only
// async-signal-safe calls are allowed.
struct ChildPlan
{
    const char *program;
    char *const *argv;
    const char *directory; // nullptr keeps the current folder
    bool hidden;
    bool ownGroup; // a kept process leads a group, so its whole tree can be ended
    int inherited; // a descriptor the program keeps open, -1 for none
    int errorPipe;
};

[[noreturn]] void ReportAndExit(int errorPipe, int error)
{
    while (::write(errorPipe, &error, sizeof error) < 0 && errno == EINTR) { }
    ::_exit(127);
}

[[noreturn]] void RunChild(const ChildPlan &plan)
{
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction standard
    { };
    standard.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        ::sigaction(signal, &standard, nullptr);

    if (plan.ownGroup)
        ::setpgid(0, 0);
    if (plan.inherited >= 0) {
        const int flags = ::fcntl(plan.inherited, F_GETFD);
        if (flags < 0 || ::fcntl(plan.inherited, F_SETFD, flags & ~FD_CLOEXEC) != 0)
            ReportAndExit(plan.errorPipe, errno);
    }
    if (plan.directory && ::chdir(plan.directory) != 0)
        ReportAndExit(plan.errorPipe, errno);
    if (plan.hidden) {
        const int nothing = ::open("/dev/null", O_RDWR);
        if (nothing < 0)
            ReportAndExit(plan.errorPipe, errno);
        ::dup2(nothing, STDIN_FILENO);
        ::dup2(nothing, STDOUT_FILENO);
        ::dup2(nothing, STDERR_FILENO);
        if (nothing > STDERR_FILENO)
            ::close(nothing);
    }
    ::execve(plan.program, plan.argv, environ);
    ReportAndExit(plan.errorPipe, errno);
}

void WaitForExit(pid_t pid)
{
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) { }
}

/** Forks and execs; returns the kept pid, or 0 with *error set when the start failed. */
pid_t Spawn(ChildPlan plan, ProcessWaiting waiting, int *error)
{
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        *error = errno;
        return 0;
    }
    plan.errorPipe = pipe[1];

    const pid_t child = ::fork();
    if (child < 0) {
        *error = errno;
        ::close(pipe[0]);
        ::close(pipe[1]);
        return 0;
    }
    if (child == 0) {
        ::close(pipe[0]);
        if (waiting == ProcessWaiting::Keep) {
            plan.ownGroup = true;
            RunChild(plan);
        }
        plan.inherited = -1;
        // Detached: the grandchild runs the program and is adopted by init when
        // this intermediate child ends at once, so nothing is left to reap.
        const pid_t grandchild = ::fork();
        if (grandchild < 0)
            ReportAndExit(plan.errorPipe, errno);
        if (grandchild == 0)
            RunChild(plan);
        ::_exit(0);
    }

    ::close(pipe[1]);
    int childError = 0;
    ssize_t got;
    do {
        got = ::read(pipe[0], &childError, sizeof childError);
    } while (got < 0 && errno == EINTR);
    ::close(pipe[0]);

    const bool failed = got == static_cast<ssize_t>(sizeof childError);
    if (failed || waiting == ProcessWaiting::Detach)
        WaitForExit(child);
    if (failed) {
        *error = childError;
        return 0;
    }
    return waiting == ProcessWaiting::Keep ? child : 0;
}
} // namespace

ShellStart StartThroughShell(const ShellRequest &request, ProcessWaiting waiting)
{
    const Launch launch = PlanLaunch(request);
    if (launch.failure != 0)
        return ShellStart{launch.failure, 0};

    std::vector<char *> argv;
    for (const QByteArray &argument : launch.arguments)
        argv.push_back(const_cast<char *>(argument.constData()));
    argv.push_back(nullptr);
    const QByteArray directory = QFile::encodeName(request.directory);

    ChildPlan plan{};
    plan.program = argv[0];
    plan.argv = argv.data();
    plan.directory = request.directory.isEmpty() ? nullptr : directory.constData();
    plan.hidden = request.showCommand == 0;
    plan.inherited = static_cast<int>(request.inheritedHandle);

    int error = 0;
    const pid_t pid = Spawn(plan, waiting, &error);
    if (error != 0)
        return ShellStart{ShellCodeForErrno(error), 0};
    return ShellStart{ShellCode::Started, pid};
}

ProcessPoll PollProcess(ProcessId process)
{
    if (process <= 0)
        return ProcessPoll{true, std::nullopt};
    int status = 0;
    pid_t got;
    do {
        got = ::waitpid(static_cast<pid_t>(process), &status, WNOHANG);
    } while (got < 0 && errno == EINTR);
    if (got == 0)
        return ProcessPoll{false, std::nullopt};
    if (got < 0)
        return ProcessPoll{true, std::nullopt};
    if (WIFEXITED(status))
        return ProcessPoll{true, WEXITSTATUS(status)};
    // Killed by a signal: the shell's convention, 128 plus the signal number.
    return ProcessPoll{true, 128 + WTERMSIG(status)};
}

namespace {
constexpr int GraceMilliseconds = 2000;
constexpr int EndStepMilliseconds = 10;

/** Collects the group's leader when it has ended and waits until no process of the group is left; false at the limit.
 */
bool GroupGoneWithin(pid_t leader, int milliseconds)
{
    for (int waited = 0;; waited += EndStepMilliseconds) {
        while (::waitpid(leader, nullptr, WNOHANG) < 0 && errno == EINTR) { }
        if (::kill(-leader, 0) != 0 && errno == ESRCH)
            return true;
        if (waited >= milliseconds)
            return false;
        ::usleep(EndStepMilliseconds * 1000);
    }
}
} // namespace

void EndProcessTree(ProcessId process)
{
    if (process <= 0)
        return;
    const auto leader = static_cast<pid_t>(process);
    ::kill(-leader, SIGTERM);
    if (GroupGoneWithin(leader, GraceMilliseconds))
        return;
    ::kill(-leader, SIGKILL);
    GroupGoneWithin(leader, GraceMilliseconds);
}
