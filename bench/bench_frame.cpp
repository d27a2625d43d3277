// One frame's work in the 640x350 mode: the flight step, the erase, the new
// picture, the cross-hair and a present on the simulated device, each alone
// and all of a frame together. The frame's slot is 0.1 s; the goal is that
// its work takes under 1 % of it.
//
// The run is fixed: no drift and the target's corner just below and left of
// the cross-hair, so the target stays in view from 10 000 units down to the
// ground and its picture grows over the whole frame, as in a well-steered run.

#include <benchmark/benchmark.h>

#include <vector>

#include "flow/run_cycle.h"
#include "platform/devices/sim_device.h"
#include "platform/pc/clock.h"
#include "platform/pc/display.h"
#include "platform/platform.h"
#include "sim/camera_view.h"
#include "sim/flight.h"
#include "sim/run_setup.h"
#include "sim/steering.h"

namespace orvane {
namespace {

// drift x and y, height, corner x and y, hit offset x and y (random_unit values)
constexpr ScenarioDraws kSteadyRun{0.5f, 0.5f, 0.5f, 0.47f, 0.47f, 0.5f, 0.5f};

SimOptions endless_session() {
  SimOptions options;
  options.limit = 1e9;  // simulated seconds: the benchmark never runs into it
  return options;
}

struct FrameBench {
  SimDevice device{endless_session()};
  Platform pc{device};
  RunState start;                // the run just set up
  std::vector<RunState> frames;  // after every flight step, to the last before impact

  FrameBench() {
    start.frame_period = 0.1f;
    set_up_run(pc, start, 9);
    set_up_scenario(start, kSteadyRun);
    RunState run = start;
    for (;;) {
      update_flight(run);
      if (run.height <= 0) break;
      frames.push_back(run);
    }
  }

  // The frames of the whole run, or only of its last second, when the
  // picture is largest and most of its lines are cut at the frame.
  std::vector<RunState> chosen(bool last_second) const {
    if (!last_second) return frames;
    return std::vector<RunState>(frames.end() - 10, frames.end());
  }
};

FrameBench& bench_pc() {
  static FrameBench b;
  return b;
}

const char* label_of(bool last_second) {
  return last_second ? "last second" : "whole run";
}

void BM_UpdateFlight(benchmark::State& state) {
  const RunState& start = bench_pc().start;
  RunState run = start;
  for (auto _ : state) {
    update_flight(run);
    benchmark::DoNotOptimize(run.picture);
    if (run.height <= 0) run = start;
  }
}
BENCHMARK(BM_UpdateFlight);

void BM_ErasePicture(benchmark::State& state) {
  FrameBench& b = bench_pc();
  const std::vector<RunState> frames = b.chosen(state.range(0) != 0);
  size_t i = 0;
  for (auto _ : state) {
    erase_picture(b.pc, frames[i]);
    if (++i == frames.size()) i = 0;
  }
  state.SetLabel(label_of(state.range(0) != 0));
}
BENCHMARK(BM_ErasePicture)->Arg(0)->Arg(1);

void BM_DrawPicture(benchmark::State& state) {
  FrameBench& b = bench_pc();
  const std::vector<RunState> frames = b.chosen(state.range(0) != 0);
  size_t i = 0;
  for (auto _ : state) {
    draw_picture(b.pc, frames[i]);
    if (++i == frames.size()) i = 0;
  }
  state.SetLabel(label_of(state.range(0) != 0));
}
BENCHMARK(BM_DrawPicture)->Arg(0)->Arg(1);

void BM_DrawCrossHair(benchmark::State& state) {
  FrameBench& b = bench_pc();
  for (auto _ : state) draw_cross_hair(b.pc);
}
BENCHMARK(BM_DrawCrossHair);

// The simulated device keeps no picture of its own: a present only tells it
// the screen may have changed.
void BM_Present(benchmark::State& state) {
  FrameBench& b = bench_pc();
  for (auto _ : state) present_picture(b.pc);
}
BENCHMARK(BM_Present);

// A whole frame as the run's loop makes it: the key poll, the flight step, the
// wait for the frame's slot on the simulated clock (a hundred clock readings,
// a millisecond each), the drawing, the countdown and a present.
void BM_WholeFrame(benchmark::State& state) {
  FrameBench& b = bench_pc();
  Platform& pc = b.pc;
  auto restart = [&](RunState& run) {
    run = b.start;
    run.frame_clock = clock_seconds(pc);
    run.run_start_clock = run.frame_clock;
  };
  RunState run;
  restart(run);
  for (auto _ : state) {
    read_steering(pc, run);
    update_flight(run);
    if (run.height <= 0) {
      restart(run);
      continue;
    }
    wait_frame(pc, run);
    erase_picture(pc, run);
    draw_picture(pc, run);
    draw_cross_hair(pc);
    refresh_countdown(pc, run);
    present_picture(pc);
  }
}
BENCHMARK(BM_WholeFrame);

}  // namespace
}  // namespace orvane

BENCHMARK_MAIN();
