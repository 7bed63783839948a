// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/memory_release.h"

#include <cstdlib> // defines __GLIBC__ with the C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void ReturnLargeBlocksWhenFreed()
{
#if defined(__GLIBC__)
    // Setting either threshold turns the C library's own raising of both off.
    constexpr int LargeBlock = 128 * 1024;
    mallopt(M_MMAP_THRESHOLD, LargeBlock);
    mallopt(M_TRIM_THRESHOLD, LargeBlock);
#endif
}

} // namespace platform
