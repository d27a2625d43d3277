#pragma once
// Adapting to the machine at start-up: how fast an empty counted loop runs
// (for the title's short pauses), and the best display mode the adapter has.

#include <functional>

#include "flow/game.h"

namespace orvane {
struct Platform;

void calibrate_loop_speed(Platform& pc, Game& game);
void select_display_mode(Platform& pc, Game& game);
// Pauses about a tenth of a second, as long as counting to
// short_delay_limit takes at the measured loop speed. A device whose time runs
// sleeps through it (the calibration alone is counted for real).
void short_delay(Platform& pc, const Game& game);

// The counted loop the measurement times, and whose passes short_delay lasts:
// a counter in memory, compared with the limit before every pass and stepped
// after it; limit 1000 gives 1000 passes, a limit below 1 none. Returns the
// passes made.
double counted_loop(double limit);

// The limit short_delay counts to: 100 / loop_calibration, as a 32-bit real.
float short_delay_limit(float loop_calibration);

// How long short_delay's counted loop lasts at this loop speed: its passes
// times the time of one. 0 where it makes none (a limit below 1).
double counted_pause_seconds(float loop_calibration);

// One stage of the measurement: the loop's limit, and what its elapsed time
// is divided by to give the time of 1000 passes.
struct CalibrationStage {
  double limit;
  float divisor;
};

// The measurement itself, over any clock and loop: runs the four stages of
// 1000, 10000, 50000 and 100000 passes in order until one lasts at least
// 0.1 s (or the last), and returns loop_calibration: the time of 1000 passes,
// and 0.005 where even the last stage saw no tick.
float measure_loop_calibration(const std::function<float()>& read_clock,
                               const std::function<void(double)>& run_loop);

}  // namespace orvane
