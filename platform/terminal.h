// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace platform {

/** True when the descriptor (1 for standard output) is a terminal. */
bool IsTerminal(int descriptor);

/** The width in columns of the terminal on the descriptor as it is now; 0 when it is none or does not say. */
int TerminalColumns(int descriptor);

} // namespace platform
