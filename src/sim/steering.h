#pragma once
#include <string_view>

#include "sim/run_state.h"

namespace orvane {
struct Platform;

// Polls at most one key and turns it into the frame's steer_command, or into
// escape_pressed.
void read_steering(Platform& pc, RunState& run);

// The steering code of one key as poll_key returns it ("" gives none).
SteerCommand steer_command_of_key(std::string_view key);
}  // namespace orvane
