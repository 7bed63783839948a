// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

bool IsTerminal(int descriptor)
{
    // isatty gives 1 only for a terminal; anything else, an invalid descriptor included, is false.
    return ::isatty(descriptor) == 1;
}

int TerminalColumns(int descriptor)
{
    struct winsize size
    { };
    // 0 means the width is unknown: the ioctl failed, or the terminal reports no size.
    if (::ioctl(descriptor, TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

} // namespace platform
