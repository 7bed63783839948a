// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace platform {

/** The number of processors this process may run on (its affinity mask), at least 1. */
int UsableProcessorCount();

} // namespace platform
