// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/processor_count.h"

#include <sched.h>
#include <unistd.h>

namespace platform {

int UsableProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // Pid 0 means the calling thread, so its own affinity mask counts first; the count is used
    // only when positive.
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    // A sysconf failure (-1) or a count of zero still gives 1.
    return online > 0 ? static_cast<int>(online) : 1;
}

} // namespace platform
