#pragma once
#include "sim/run_state.h"

namespace orvane {
struct Platform;

// One frame of flight: the key and the drift change the velocity, the bomb
// moves a frame along its path, and the target is projected into the view.
void update_flight(RunState& run);

// Waits until the clock reaches the next frame slot, then advances
// frame_clock by exactly one period; late frames are made up, not skipped.
void wait_frame(Platform& pc, RunState& run);
}  // namespace orvane
