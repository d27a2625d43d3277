#include "flow/calibration.h"

#include <array>
#include <cmath>

#include "platform/pc/clock.h"
#include "platform/pc/display.h"
#include "platform/pc/ending.h"
#include "platform/platform.h"
#include "sim/flight.h"

namespace orvane {

namespace {

// The four stages: each counts further than the last, and the first that
// lasts at least a tenth of a second (or the last) gives the time of 1000
// passes. A shorter one is too coarse to trust, the clock moving only with
// the tick.
constexpr std::array<CalibrationStage, 4> stages{{
    {1000, 1},
    {10000, 10},
    {50000, 50},
    {100000, 100},
}};

// What a measurement gives when the clock never advanced.
constexpr float calibration_without_ticks = 0.005f;

}  // namespace

double counted_loop(double limit) {
  // The counter lives in memory the compiler must treat as observable, so the
  // loop is neither removed nor shortened. It is a 64-bit real: a 32-bit one
  // stops growing at 2^24 and its loop would never end.
  volatile double counter = 1;
  while (counter <= limit) counter = counter + 1;
  return counter - 1;
}

float short_delay_limit(float loop_calibration) {
  return 100 / loop_calibration;
}

float measure_loop_calibration(const std::function<float()>& read_clock,
                               const std::function<void(double)>& run_loop) {
  float calibration = 0;
  for (size_t stage = 0; stage < stages.size(); ++stage) {
    const float t0 = read_clock();
    run_loop(stages[stage].limit);
    const float t1 = read_clock();
    // Measured as the flight measures its frames: a stage that passes
    // midnight, where the clock falls back to 0, lasts what it lasted.
    const auto e = static_cast<float>(clock_interval(t0, t1));
    calibration = e / stages[stage].divisor;
    if (!(e < 0.1f)) break;
    if (stage + 1 == stages.size() && calibration == 0) calibration = calibration_without_ticks;
  }
  return calibration;
}

void calibrate_loop_speed(Platform& pc, Game& game) {
  // Where counting takes none of the device's time, the clock cannot advance
  // during any stage, and the stages need not be counted out for real.
  const bool count = counting_takes_time(pc);
  game.loop_calibration = measure_loop_calibration([&pc] { return clock_seconds_busy(pc); },
                                                   [count](double limit) {
                                                     if (count) counted_loop(limit);
                                                   });
  pc.trace.event("calibration").field("loop_calibration", game.loop_calibration);
}

double counted_pause_seconds(float loop_calibration) {
  const float limit = short_delay_limit(loop_calibration);
  // The counted loop's passes: none for a limit below 1.
  const double passes = limit >= 1 ? std::floor(double{limit}) : 0;
  return passes * double{loop_calibration} / 1000;
}

void short_delay(Platform& pc, const Game& game) {
  // A pause is a moment to show the stroke just drawn.
  present_picture(pc);
  // It lasts what its passes would take at the measured speed, but the
  // program rests through it instead of keeping a core busy; where counting
  // takes none of the device's time, it lasts nothing there anyway.
  rest(pc, counted_pause_seconds(game.loop_calibration));
}

void select_display_mode(Platform& pc, Game& game) {
  game.display_mode = 9;
  game.display_error = set_display_mode(pc, 9);
  if (game.display_error == no_such_mode) {
    game.display_error = 0;
    game.display_mode = 2;
    game.display_error = set_display_mode(pc, 2);
  }
  if (game.display_error == no_such_mode) {
    game.display_error = 0;
    game.display_mode = 1;
    game.display_error = set_display_mode(pc, 1);
    // A code 5 from either call leads on to the text-mode message.
    const int16_t width_error = set_text_width(pc, 80);
    if (width_error != 0) game.display_error = width_error;
  }
  if (game.display_error == no_such_mode) {
    game.display_mode = 0;
    set_display_mode(pc, 0);
    set_text_width(pc, 80);
    clear_screen(pc);
    print_text(pc, "               K M R", EndLine::yes);
    print_text(pc, " ", EndLine::yes);
    print_text(pc, " ", EndLine::yes);
    print_text(pc, " Sorry.  Your computer has no graphics capability", EndLine::yes);
    print_text(pc, " so, as promised,  DRAVEX will not execute.", EndLine::yes);
    pc.trace.event("display").field("display_mode", int{game.display_mode});
    end_program(pc);
  }
  pc.trace.event("display").field("display_mode", int{game.display_mode});
}

}  // namespace orvane
