// From the program's start to the title's first stroke: the goal is 0.5 s.
//
// On a PC whose clock runs while it counts (the window and the terminal), the
// start-up measures the loop speed for real before the title, and that is
// nearly all of the time: this is measured in a child process, from the fork
// to the first present, which follows the first stroke at once. The runner,
// whose counting takes no time, is measured from outside: from its start as a
// program to its end just after the whole title is drawn (its time limit is
// set to fall within the title's closing pause).

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "bench_support.h"
#include "flow/program.h"
#include "platform/pc/files.h"
#include "platform/platform.h"

namespace orvane {
namespace {

// A PC with every graphics mode and a clock that is the machine's own.
class MachineClockDevice : public Device {
 public:
  explicit MachineClockDevice(int report_fd) : report_fd_(report_fd) {}

  bool offers_mode(int16_t) override { return true; }
  bool offers_80_columns_in_mode_1() override { return true; }
  double start_time_of_day() override { return 43200; }
  double read_time(const Screen&, DeviceAnswer&) override { return bench::seconds_since(start_); }
  void collect_input(const Screen&, DeviceAnswer&) override {}
  void wait_for_input(WaitKind, double, const Screen&, DeviceAnswer&) override {}
  void wait_for_tick(double, const Screen&, DeviceAnswer&) override {}
  void present(const Screen&, DeviceAnswer& answer) override { answer.presented = true; }
  int shut_down(int status, const Screen&) override { return status == 0 ? 121 : status; }

 protected:
  [[noreturn]] void report(double value) const {
    bench::send_report(report_fd_, value);
    std::_Exit(0);
  }
  double now() const { return bench::seconds_since(start_); }

 private:
  int report_fd_;
  bench::WallClock::time_point start_ = bench::WallClock::now();
};

// Reports the first present, which follows the first stroke at once.
class FirstStrokeDevice : public MachineClockDevice {
 public:
  using MachineClockDevice::MachineClockDevice;
  void present(const Screen&, DeviceAnswer&) override { report(now()); }
};

// Its waits sleep, as the window's do: the title's pauses rest until their
// time, the two-second pause sleeps its ticks. The start-up ends with the
// first run's set-up, whose two readings of the clock within one tick are its
// first wait for a tick; there it reports the process's CPU time.
class StartUpDevice : public MachineClockDevice {
 public:
  using MachineClockDevice::MachineClockDevice;
  void wait_for_input(WaitKind, double until, const Screen&, DeviceAnswer& answer) override {
    if (until < 0) {
      answer.end_status = 122;  // a wait for a key: the start-up did not reach a run
      return;
    }
    const double left = until - now();
    if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
  }
  void wait_for_tick(double, const Screen&, DeviceAnswer&) override {
    report(bench::process_cpu_seconds());
  }
};

// The game in a child process on `Pc`, until the device reports; the mean
// report goes into the counter `name`.
template <typename Pc>
void run_reporting(benchmark::State& state, const char* name, const char* failure) {
  double total = 0;
  for (auto _ : state) {
    const bench::ChildReport r = bench::run_in_child([](int fd) {
      Pc device(fd);
      Platform pc(device);
      run_program(pc);
    });
    if (!r.ok) {
      state.SkipWithError(failure);
      return;
    }
    state.SetIterationTime(r.wall_seconds);
    total += r.value;
  }
  state.counters[name] = total / static_cast<double>(state.iterations());
}

void BM_FirstStrokeCountingPc(benchmark::State& state) {
  run_reporting<FirstStrokeDevice>(state, "in_child_s",
                                   "the title's first stroke was never presented");
}
BENCHMARK(BM_FirstStrokeCountingPc)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The whole start-up's CPU, calibration included, from the fork to the first
// run: the goal is under 1 s. Its wall time is the title's, strokes and pause.
void BM_StartUpCpu(benchmark::State& state) {
  bench::ScratchDirectory scratch;
  run_reporting<StartUpDevice>(state, "cpu_s", "the start-up never reached the first run");
}
BENCHMARK(BM_StartUpCpu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

#ifdef ORVANE_HEADLESS
void BM_TitleDrawnRunnerProgram(benchmark::State& state) {
  constexpr int kTimeLimitStatus = 4;
  for (auto _ : state) {
    const bench::ProgramRun r = bench::run_program_file({ORVANE_HEADLESS, "--limit", "0.05"});
    if (r.status != kTimeLimitStatus) {
      state.SkipWithError("orvane-headless did not stop in the title");
      return;
    }
    state.SetIterationTime(r.wall_seconds);
  }
}
BENCHMARK(BM_TitleDrawnRunnerProgram)->UseManualTime()->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace orvane

BENCHMARK_MAIN();
