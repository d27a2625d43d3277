#pragma once
// Adapting to the machine at start-up: how fast an empty counted loop runs
// (for the title's short pauses), and the best display mode the adapter has.

#include <functional>

#include "flow/game.h"

namespace orvane {
struct Platform;

void calibrate_loop_speed(Platform& pc, Game& game);
void select_display_mode(Platform& pc, Game& game);
// Busy-waits about a tenth of a second by counting.
void short_delay(Platform& pc, const Game& game);

// The counted loop both of them use: a counter in memory, compared with the
// limit before every pass and stepped after it; limit 1000 gives 1000 passes,
// a limit below 1 none. Returns the passes made.
double counted_loop(double limit);

// The limit short_delay counts to: 100 / loop_calibration, as a 32-bit real.
float short_delay_limit(float loop_calibration);

// One stage of the measurement: the loop's limit, and what its elapsed time
// is divided by to give the time of 1000 passes.
struct CalibrationStage {
  double limit;
  float divisor;
};

// The measurement itself, over any clock and loop: runs the stages in order
// until one lasts at least 0.1 s (or the last), and returns loop_calibration.
float measure_loop_calibration(const std::function<float()>& read_clock,
                               const std::function<void(double)>& run_loop);

}  // namespace orvane
