// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/stop_signals.h"

#include "platform/staged_file.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

std::atomic<bool> *stopFlag = nullptr;
std::atomic<int> signalsSeen{0};
int immediateExitStatus = 1;
int signalPipeWriteEnd = -1;

extern "C" void OnStopSignal(int)
{
    if (signalsSeen.fetch_add(1) == 0) {
        stopFlag->store(true);
        return;
    }
    RemoveStagedFilesNow();
    ::_exit(immediateExitStatus);
}

// Only write(2), which is async-signal-safe. A full pipe already holds enough to wake the
// loop, so a byte that does not fit is dropped rather than waited for.
extern "C" void OnStopSignalToPipe(int signal)
{
    const int savedErrno = errno;
    const auto number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(signalPipeWriteEnd, &number, 1);
    errno = savedErrno;
}

void HandleStopSignals(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
    // A closed pipe or terminal shows as a failed write, which the caller handles like a stop.
    ::signal(SIGPIPE, SIG_IGN);
}

} // namespace

void InstallStopSignals(std::atomic<bool> &stop, int exitStatus)
{
    stopFlag = &stop;
    immediateExitStatus = exitStatus;
    HandleStopSignals(OnStopSignal);
}

int InstallStopSignalPipe()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return -1;
    signalPipeWriteEnd = ends[1];
    HandleStopSignals(OnStopSignalToPipe);
    return ends[0];
}

bool DrainStopSignalPipe(int readEnd)
{
    bool came = false;
    unsigned char numbers[64];
    for (;;) {
        const ssize_t got = ::read(readEnd, numbers, sizeof numbers);
        if (got > 0) {
            came = true;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        return came;
    }
}

} // namespace platform
