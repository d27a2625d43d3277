#pragma once
#include <cstdint>

#include "sim/run_state.h"

namespace orvane {
struct Platform;

// Prepares the screen and the empty camera view in `display_mode`, and draws a
// fresh random scenario into the run (seven random draws).
void set_up_run(Platform& pc, RunState& run, int16_t display_mode);
}  // namespace orvane
