// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace platform {

/** True when the descriptor (1 for standard output) is a terminal. */
bool IsTerminal(int descriptor);

} // namespace platform
