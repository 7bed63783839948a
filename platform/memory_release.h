// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace platform {

/**
 * Has large blocks (from 128 KiB) mapped apart and given back to the system as soon as they are
 * freed, for the whole process. The C library otherwise raises that size to the largest block freed
 * so far, after which such blocks stay in its heap once freed: over a long run of files, one after
 * another, the resident size creeps up by the buffers of files long done.
 */
void ReturnLargeBlocksWhenFreed();

} // namespace platform
