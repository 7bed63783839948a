// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/process.h"

#include <string>

#include <windows.h>
#include <shellapi.h>

// Any process handle is closed before returning, so a caller keeps at most a process id and must
// reopen the process by that id.
ShellStart StartThroughShell(const ShellRequest &request, ProcessWaiting waiting)
{
    const std::wstring operation = request.operation.toStdWString();
    const std::wstring file = request.file.toStdWString();
    const std::wstring parameters = request.parameters.toStdWString();
    const std::wstring directory = request.directory.toStdWString();

    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // NOCLOSEPROCESS asks the shell for a process handle; NO_UI keeps the shell from showing its
    // own error dialogs.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    // An empty operation passes null, which makes the shell use the file's default verb.
    info.lpVerb = operation.empty() ? nullptr : operation.c_str();
    info.lpFile = file.c_str();
    info.lpParameters = parameters.c_str();
    info.lpDirectory = directory.c_str();
    info.nShow = request.showCommand;

    const bool started = ShellExecuteExW(&info);
    // hInstApp holds the classic shell result: above 32 on success, a failure code otherwise.
    int shellResult = static_cast<int>(reinterpret_cast<INT_PTR>(info.hInstApp));
    // The code is brought into line with the outcome: a success whose code is in the failure range
    // is set just above the limit, and a failure with a negative or success-looking code becomes
    // 0.
    if (started && shellResult <= ShellFailureLimit)
        shellResult = ShellFailureLimit + 1;
    else if (!started && (shellResult < 0 || shellResult > ShellFailureLimit))
        shellResult = 0;
    ShellStart start{shellResult, 0};
    if (info.hProcess) {
        if (started && waiting == ProcessWaiting::Keep)
            start.process = GetProcessId(info.hProcess);
        CloseHandle(info.hProcess);
    }
    return start;
}

ProcessPoll PollProcess(ProcessId process)
{
    constexpr DWORD StillActive = 259;
    // A process that cannot be opened, or whose exit code cannot be read, counts as finished with
    // no exit code.
    const HANDLE handle = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, static_cast<DWORD>(process));
    if (!handle)
        return ProcessPoll{true, std::nullopt};
    DWORD code = 0;
    const bool read = GetExitCodeProcess(handle, &code);
    CloseHandle(handle);
    if (!read)
        return ProcessPoll{true, std::nullopt};
    if (code == StillActive)
        return ProcessPoll{false, std::nullopt};
    return ProcessPoll{true, static_cast<int>(code)};
}

void EndProcessTree(ProcessId process)
{
    // The command interpreter's own children are left to finish their one file.
    if (const HANDLE handle = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(process))) {
        // The terminated process gets exit code 1.
        TerminateProcess(handle, 1);
        CloseHandle(handle);
    }
}
