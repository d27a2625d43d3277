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

#include <string>

#include "bench_support.h"
#include "flow/program.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace orvane {
namespace {

// A PC with every graphics mode and a clock that is the machine's own; it
// reports the first present and ends there.
class FirstStrokeDevice : public Device {
 public:
  explicit FirstStrokeDevice(int report_fd) : report_fd_(report_fd) {}

  bool offers_mode(int16_t) override { return true; }
  bool offers_80_columns_in_mode_1() override { return true; }
  double start_time_of_day() override { return 43200; }
  double read_time(const Screen&, DeviceAnswer&) override { return bench::seconds_since(start_); }
  void collect_input(const Screen&, DeviceAnswer&) override {}
  void wait_for_input(WaitKind, double, const Screen&, DeviceAnswer&) override {}
  void wait_for_tick(double, const Screen&, DeviceAnswer&) override {}
  void present(const Screen&, DeviceAnswer&) override {
    bench::send_report(report_fd_, bench::seconds_since(start_));
    std::_Exit(0);
  }
  int shut_down(int status, const Screen&) override { return status == 0 ? 121 : status; }

 private:
  int report_fd_;
  bench::WallClock::time_point start_ = bench::WallClock::now();
};

void BM_FirstStrokeCountingPc(benchmark::State& state) {
  double in_child = 0;
  for (auto _ : state) {
    const bench::ChildReport r = bench::run_in_child([](int fd) {
      FirstStrokeDevice device(fd);
      Platform pc(device);
      run_program(pc);
    });
    if (!r.ok) {
      state.SkipWithError("the title's first stroke was never presented");
      return;
    }
    state.SetIterationTime(r.wall_seconds);
    in_child += r.value;
  }
  state.counters["in_child_s"] = in_child / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FirstStrokeCountingPc)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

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
