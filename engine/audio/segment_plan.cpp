// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/audio/segment_plan.h"

namespace engine {

SegmentPlan PlanSegments(std::int64_t frames)
{
    if (frames < SegmentedFromFrames)
        return {};
    std::int64_t count = (frames + TargetSegmentFrames - 1) / TargetSegmentFrames;
    // An odd count is rounded up to even; e.g. 40000 frames give 5, rounded to 6 segments of 6667.
    count += count % 2;
    return SegmentPlan{count, (frames + count - 1) / count, SegmentOverlapFrames};
}

} // namespace engine
