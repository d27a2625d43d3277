#pragma once
#include "sim/run_state.h"

namespace orvane {
struct Platform;

// Fills the camera frame and leaves "HIT" or "MISS" in assessment.
void assess_impact(Platform& pc, RunState& run);

// The verdict of a picture at impact: "HIT" when the impact point lies in the
// hit square, borders included.
const char* impact_verdict(const TargetPicture& picture, float view_scale, float hit_size);
}  // namespace orvane
