#pragma once
#include "sim/run_state.h"

namespace orvane {
struct Platform;

// One frame of flight: the key and the drift change the velocity, the bomb
// moves a frame along its path, and the target is projected into the view.
void update_flight(RunState& run);

// The seconds from the clock reading `earlier` to the reading `later`. The
// clock falls back to 0 at midnight, after the PC's day of 1573040 ticks; a
// run lasts well under a minute, so two readings more than half a day apart
// have midnight between them. The one rule for the wrap: the frame pacing and
// the countdown both measure time with it, wherever midnight falls in a run.
double clock_interval(float earlier, float later);

// Waits until the clock reaches the next frame slot, then advances
// frame_clock by exactly one period; late frames are made up, not skipped.
void wait_frame(Platform& pc, RunState& run);
}  // namespace orvane
