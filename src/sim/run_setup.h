#pragma once
#include <array>
#include <cstdint>

#include "sim/run_state.h"

namespace orvane {
struct Platform;

// Prepares the screen and the empty camera view in `display_mode`, and draws a
// fresh random scenario into the run (seven random draws).
void set_up_run(Platform& pc, RunState& run, int16_t display_mode);

// The random draws of one scenario, in the order set_up_run makes them:
// drift x and y, height, target area corner x and y, hit offset x and y.
inline constexpr int scenario_draws = 7;
using ScenarioDraws = std::array<float, scenario_draws>;

// The scenario part of the set-up, from the empty picture to the countdown,
// given the seven values of random_unit that the run draws.
void set_up_scenario(RunState& run, const ScenarioDraws& r);
}  // namespace orvane
