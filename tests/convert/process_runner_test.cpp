// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/conversion_script.h"
#include "convert/process_runner.h"
#include "support/unprivileged_scope.h"
#include "test_files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Every AppError produced by GShell must name this source.
const QString Source = QStringLiteral("convert_tests.GShell");
// This is the shared text for every code that has no message of its own.
const char *const GeneralFailure = "An error occurred occurred whilst trying to open or print the selected file.";

// The table covers codes 0 to 12 and 25 to 32; codes 13 to 24 are checked by formula, and results
// above 32 give no error.
TEST(GShellError, EveryFailureCodeHasItsNumberAndMessage)
{
    struct Case
    {
        int shellResult;
        qint32 number;
        const char *message;
    };
    const Case table[] = {
        {0, 7, "Out of memory"},
        {1, -2147220455, GeneralFailure},
        {2, 53, "File not found"},
        {3, 76, "Path not found"},
        {4, -2147220452, GeneralFailure},
        {5, 75, "Path/file access error"},
        {6, -2147220450, GeneralFailure},
        {7, -2147220449, GeneralFailure},
        {8, 7, "Out of memory"},
        {9, -2147220447, GeneralFailure},
        {10, -2147220446, GeneralFailure},
        {11, -2147220445, "The executable file is invalid or corrupt"},
        {12, -2147220444, GeneralFailure},
        {25, -2147220431, GeneralFailure},
        {26, 75, "A sharing violation occurred."},
        {27, -2147220429, "This file type does not have a valid file association."},
        {28, 286, "The file could not be opened due to time out. Please try again in a moment."},
        {29, 285, "The file could not be opened because the DDE transaction failed. Please try again in a moment."},
        {30, 285, "The file could not be opened because the target application is busy. Please try again in a moment."},
        {31, -2147220425, "No application is associated with this file type."},
        {32, 48, "The specified dynamic-link library was not found."},
    };
    for (const Case &c : table) {
        const std::optional<AppError> error = GShellError(c.shellResult);
        ASSERT_TRUE(error) << c.shellResult;
        EXPECT_EQ(error->number(), c.number) << c.shellResult;
        EXPECT_EQ(error->description(), QString::fromLatin1(c.message)) << c.shellResult;
        EXPECT_EQ(error->source(), Source) << c.shellResult;
    }
    // Each code from 13 to 24 maps to a fixed offset plus the code; for example, 13 gives
    // -2147220443, which sits between the table's values for 12 and 25.
    for (int code = 13; code <= 24; ++code)
        EXPECT_EQ(GShellError(code)->number(), -2147220456 + code) << code;
    // A result above 32 means the start succeeded, so there is no error to report.
    for (int success : {33, 42, 1000})
        EXPECT_FALSE(GShellError(success)) << success;
}

// The fixture gives each test its own temporary folder, and path() resolves names inside it.
class ProcessRunner : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path(const QString &name) const { return dir.filePath(name); }

    // A /bin/sh script that records where its standard input, output and error go,
    // then writes a line to its standard output.
    QString writeProbe(const QString &name)
    {
        // The record path is shell-quoted because the temporary folder's name could hold
        // characters that the shell would split or expand.
        const QString record = PosixShellQuoted(path(name + QStringLiteral(".record")));
        // The probe reads the targets of descriptors 0, 1 and 2 through /proc, so the test can
        // tell whether the runner sent them to /dev/null or left them as the caller's.
        const QByteArray text = QStringLiteral("#!/bin/sh\n"
                                               "in=$(readlink /proc/$$/fd/0)\n"
                                               "out=$(readlink /proc/$$/fd/1)\n"
                                               "err=$(readlink /proc/$$/fd/2)\n"
                                               "printf '%s\\n' \"$in\" \"$out\" \"$err\" > %1\n"
                                               "echo probe output\n")
                                    .arg(record)
                                    .toUtf8();
        WriteTestFile(path(name), text, OwnerProgram);
        return path(name);
    }

    // This returns the recorded stdin, stdout and stderr targets in order; empty pieces are
    // skipped, so a missing record gives an empty list.
    QStringList probeRecord(const QString &name) const
    {
        return QString::fromUtf8(ReadTestFile(path(name + QStringLiteral(".record")))).split(u'\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir dir;
};

// Each row holds the file text, working folder and verb given to GShell, together with the
// expected shell result and error number.
struct StartCase
{
    const char *name;
    QString file;
    QString directory;
    QString operation;
    int shellResult;
    qint32 number;
};

TEST_F(ProcessRunner, FailedStartsGiveTheShellResultAndItsErrorReport)
{
    // The file is executable but has no interpreter line, so starting it fails as an invalid
    // program (11) rather than as a missing one.
    WriteTestFile(path("not-a-program"), "just text, no interpreter line\n", OwnerProgram);
    WriteTestFile(path("document.txt"), "text\n");
    // Missing files give 2 whether quoted or not; a path through a regular file and a missing
    // working folder both give 3.
    const StartCase table[] = {
        {"missing file", path("missing.sh"), QString(), "open", 2, 53},
        {"missing file, quoted", u'"' + path("missing program") + u'"', QString(), "open", 2, 53},
        {"bare name not on the search path", "no-such-program-anywhere", QString(), "open", 2, 53},
        {"file used as a folder", path("document.txt/inner.sh"), QString(), "open", 3, 76},
        {"missing working folder", path("document.txt"), path("missing-folder"), "open", 3, 76},
        {"not a valid program", path("not-a-program"), dir.path(), "open", 11, -2147220445},
        {"unknown verb", path("document.txt"), QString(), "frobnicate", 31, -2147220425},
    };
    for (const StartCase &c : table) {
        std::optional<AppError> error;
        // The last argument receives the AppError when the start fails, and each case expects one.
        const int result = GShell(c.file, 1, QString(), c.directory, c.operation, 0, &error);
        EXPECT_EQ(result, c.shellResult) << c.name;
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->number(), c.number) << c.name;
        EXPECT_EQ(error->source(), Source) << c.name;
    }

    // The description is checked once, for the most common failure.
    std::optional<AppError> error;
    EXPECT_EQ(GShell(path("missing.sh"), 1, QString(), QString(), "open", 0, &error), 2);
    EXPECT_EQ(error->description(), QStringLiteral("File not found"));
}

TEST_F(ProcessRunner, AccessDeniedGivesResultFive)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("locked"));
    WriteTestFile(path("locked/tool.sh"), "exit 0\n", OwnerProgram);
    // Removing every permission from the folder makes tool.sh unreachable for any process that
    // permission checks apply to, which is why the start runs as nobody.
    ASSERT_TRUE(QFile::setPermissions(path("locked"), {}));
    // The parent must be enterable by nobody, so that the refusal comes from "locked" itself and
    // not from the folder above it.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0); // nobody may come in
    std::optional<AppError> error;
    int result = 0;
    {
        // Privileges are dropped only inside this block, so the cleanup below runs with the test's
        // own rights.
        const UnprivilegedScope unprivileged;
        ASSERT_TRUE(unprivileged.unprivileged()) << "cannot act as nobody here";
        result = GShell(path("locked/tool.sh"), 0, QString(), dir.path(), "open", 0, &error);
    }
    EXPECT_EQ(result, 5);
    // Permissions are restored so that QTemporaryDir can delete the folder at the end.
    QFile::setPermissions(path("locked"), OwnerProgram);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->number(), 75);
    EXPECT_EQ(error->description(), QStringLiteral("Path/file access error"));
}

TEST_F(ProcessRunner, RunAndWaitTurnsAFailedStartIntoANegativeResultWithoutWaiting)
{
    // A failed start comes back at once as a negative value instead of a wait result.
    EXPECT_EQ(RunAndWait(path("missing.sh"), 0, dir.path()), -2147221451);
    // -2147220445 plus the error base leaves the 32-bit range.
    WriteTestFile(path("not-a-program"), "just text\n", OwnerProgram);
    EXPECT_EQ(RunAndWait(path("not-a-program"), 0, dir.path()), 0);
}

TEST_F(ProcessRunner, RunAndWaitReturnsTheExitCodeAfterAtLeastOneWaitStep)
{
    // exit7.sh and killed.sh are written without the program mode or an interpreter line, yet
    // RunAndWait still returns their exit status.
    WriteTestFile(path("exit7.sh"), "exit 7\n");
    WriteTestFile(path("exit3"), "#!/bin/sh\nexit 3\n", OwnerProgram);
    WriteTestFile(path("killed.sh"), "kill -9 $$\n");
    WriteTestFile(path("slow.sh"), "sleep 0.3\nexit 4\n");
    struct Case
    {
        const char *file;
        int exitCode;
    };
    // A process killed by signal 9 reports 128 plus the signal number, 137.
    const Case table[] = {{"exit7.sh", 7}, {"exit3", 3}, {"killed.sh", 128 + 9}, {"slow.sh", 4}};
    for (const Case &c : table) {
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(RunAndWait(u'"' + path(c.file) + u'"', 0, dir.path()), c.exitCode) << c.file;
        // Even a process that exits at once takes at least 100 ms, because RunAndWait checks for
        // exit only after its first wait step.
        EXPECT_GE(timer.elapsed(), 100) << c.file;
    }
    // Every started process has been reaped.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    // ECHILD from waitpid means no child is left, neither exited nor running.
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(ProcessRunner, RunAndWaitKeepsTheWindowResponsiveWhileWaiting)
{
    WriteTestFile(path("slow.sh"), "sleep 0.5\n");
    int delivered = 0;
    QObject receiver;
    // The queued call is posted before RunAndWait; it runs only if the event queue is processed,
    // so one delivery shows RunAndWait processes events while it waits.
    QMetaObject::invokeMethod(
        &receiver, [&] { ++delivered; }, Qt::QueuedConnection);
    EXPECT_EQ(RunAndWait(path("slow.sh"), 0, dir.path()), 0);
    EXPECT_EQ(delivered, 1);
}

TEST_F(ProcessRunner, HiddenStartsSendInputAndOutputNowhereVisibleStartsShareOurs)
{
    const QString probe = writeProbe("probe.sh");
    struct Case
    {
        int windowStyle;
        bool hidden;
    };
    // Styles outside 0 to 6 become 6, a visible one.
    const Case table[] = {{0, true}, {1, false}, {6, false}, {7, false}, {-1, false}};
    // For each style, our stdout is redirected to a file so that what a visible start prints can
    // be read back.
    for (const Case &c : table) {
        {
            // The redirect lasts only for this block, so stdout is restored before the file is
            // read.
            StdoutToFile redirect(path("our-stdout"));
            EXPECT_EQ(RunAndWait(probe, c.windowStyle, dir.path()), 0);
        }
        const QStringList record = probeRecord("probe.sh");
        ASSERT_EQ(record.size(), 3) << c.windowStyle;
        const QByteArray ourText = ReadTestFile(path("our-stdout"));
        // Hidden: all three descriptors go to /dev/null and nothing reaches our output. Visible:
        // the child's stdout is our redirected file, compared through its canonical path because
        // readlink gives a resolved path.
        if (c.hidden) {
            EXPECT_EQ(record, QStringList({"/dev/null", "/dev/null", "/dev/null"}));
            EXPECT_EQ(ourText, QByteArray());
        } else {
            EXPECT_EQ(record[1], QDir(dir.path()).canonicalPath() + "/our-stdout") << c.windowStyle;
            EXPECT_EQ(ourText, QByteArray("probe output\n")) << c.windowStyle;
        }
    }
}

TEST_F(ProcessRunner, FileTextWithExeIsStartedHiddenUnlessParametersAndDirectoryAreEmpty)
{
    // ".exe" counts in any letter case and anywhere in the name, as these three names show.
    for (const char *name : {"probe.EXE.sh", "probe.exe.sh", "x.ExE.y.sh"}) {
        const QString probe = writeProbe(QString::fromLatin1(name));
        // A working folder is given: hidden, even though the caller asked for a normal window.
        EXPECT_EQ(RunAndWait(probe, 1, dir.path()), 0);
        EXPECT_EQ(probeRecord(name).value(1), QStringLiteral("/dev/null")) << name;
        // Neither parameters nor folder: always show command 1, so not hidden.
        {
            StdoutToFile redirect(path("our-stdout"));
            // With empty parameters and no folder, the start is visible even though style 0 was
            // asked for.
            EXPECT_EQ(RunAndWait(probe, 0, QString()), 0);
        }
        EXPECT_NE(probeRecord(name).value(1), QStringLiteral("/dev/null")) << name;
    }
    // Without ".EXE" the same empty parameters and folder also force show command 1.
    const QString plain = writeProbe("plain.sh");
    {
        StdoutToFile redirect(path("our-stdout"));
        EXPECT_EQ(RunAndWait(plain, 0, QString()), 0);
    }
    EXPECT_NE(probeRecord("plain.sh").value(1), QStringLiteral("/dev/null"));
}

TEST_F(ProcessRunner, GShellHandsParametersToTheProgramAndLeavesNothingToReap)
{
    // The script prints one argument per line, which shows exactly how the parameter string was
    // split.
    WriteTestFile(path("args.sh"), "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.txt\n");
    std::optional<AppError> error;
    const int result
        = GShell(path("args.sh"), 0, QStringLiteral("one \"two words\" three"), dir.path(), "open", 0, &error);
    // Any result above 32 is a successful start.
    EXPECT_GT(result, 32);
    EXPECT_FALSE(error);

    QElapsedTimer timer;
    timer.start();
    // GShell does not wait for the program, so the test polls for up to ten seconds until all
    // three lines are written.
    while (ReadTestFile(path("args.txt")).count('\n') < 3 && timer.elapsed() < 10000)
        QThread::msleep(10);
    // The double-quoted part arrives as a single argument.
    EXPECT_EQ(ReadTestFile(path("args.txt")), QByteArray("one\ntwo words\nthree\n"));
    // The started program was left to run alone: no child of ours is waiting to be reaped.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(ProcessRunner, FoldersDocumentsAndAddressesGoToTheOpener)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("bin"));
    // A fake xdg-open appends every first argument it receives to opened.txt.
    WriteTestFile(
        path("bin/xdg-open"),
        QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> %1\n").arg(PosixShellQuoted(path("opened.txt"))).toUtf8(),
        OwnerProgram);
    WriteTestFile(path("song.mp3"), "not really audio");
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));

    // The fake opener's folder comes first on the search path.
    const ScopedEnvironment searchPath("PATH", QFile::encodeName(path("bin")) + ":/usr/bin:/bin");
    // A document, a quoted folder and an address are each handed to the opener, and each call
    // returns 0.
    EXPECT_EQ(RunAndWait(path("song.mp3"), 1, QString()), 0);
    EXPECT_EQ(RunAndWait(u'"' + path("folder") + u'"', 1, QString()), 0);
    EXPECT_EQ(RunAndWait(QStringLiteral("https://www.tallowmere.org/"), 1, QString()), 0);
    EXPECT_EQ(ReadTestFile(path("opened.txt")),
              (path("song.mp3") + u'\n' + path("folder") + u'\n' + "https://www.tallowmere.org/\n").toUtf8());

    // With no opener at all there is nothing to open a document with.
    const ScopedEnvironment noOpener("PATH", QFile::encodeName(path("folder")));
    std::optional<AppError> error;
    // When the search path holds only an empty folder, no opener is found and the result is 31.
    EXPECT_EQ(GShell(path("song.mp3"), 1, QString(), QString(), "open", 0, &error), 31);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description(), QStringLiteral("No application is associated with this file type."));
}
} // namespace
