// A whole scripted session on the simulated PC, from the title to the closing
// pages: two runs, a name entered, the table shown. The figure is simulated
// seconds per wall second; the goal is at least 200 times real time.
//
// In a child process, since the game ends by ending its process: once with
// the game alone (the child reports the simulated time it reached), and once
// as the runner started from its program file, script parsing and all.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>

#include "bench_support.h"
#include "flow/program.h"
#include "platform/devices/sim_device.h"
#include "platform/formats/key_script.h"
#include "platform/platform.h"
#include "scores/score_file.h"

namespace orvane {
namespace {

// The session of the README, without its pictures.
constexpr const char* kSession = R"(wait 3
key Left Left Up
wait 45
key y
wait 47
key Esc
wait 48
key n
type ACE
key Enter
wait 49
key Space
wait 50
key Space
wait 51
key Space
)";

// Hands the simulated time at the program's end to the parent.
class ReportingDevice : public SimDevice {
 public:
  ReportingDevice(SimOptions options, int report_fd)
      : SimDevice(std::move(options)), report_fd_(report_fd) {}
  int shut_down(int status, const Screen& picture) override {
    bench::send_report(report_fd_, status == 0 ? now() : -1.0);
    return SimDevice::shut_down(status, picture);
  }

 private:
  int report_fd_;
};

void session_counters(benchmark::State& state, double simulated, double wall) {
  state.counters["simulated_s"] = simulated / static_cast<double>(state.iterations());
  state.counters["times_real_time"] = simulated / wall;
}

void BM_SessionInProcess(benchmark::State& state) {
  const bench::ScratchDirectory scratch;
  const ScriptParse parsed = parse_key_script(kSession);
  double simulated = 0, wall = 0;
  for (auto _ : state) {
    std::remove(score_file_name);
    const bench::ChildReport r = bench::run_in_child([&](int fd) {
      SimOptions options;
      options.script = parsed.script;
      ReportingDevice device(std::move(options), fd);
      Platform pc(device);
      if (state.range(0) != 0) pc.trace.set_sink(std::fopen("/dev/null", "wb"));
      run_program(pc);
    });
    if (!r.ok || r.value < 0) {
      state.SkipWithError("the session did not end normally");
      return;
    }
    state.SetIterationTime(r.wall_seconds);
    simulated += r.value;
    wall += r.wall_seconds;
  }
  session_counters(state, simulated, wall);
  state.SetLabel(state.range(0) != 0 ? "with trace" : "no trace");
}
BENCHMARK(BM_SessionInProcess)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

#ifdef ORVANE_HEADLESS
void BM_SessionProgram(benchmark::State& state) {
  const bench::ScratchDirectory scratch;
  { std::ofstream("session.keys") << kSession; }
  // The session ends on the third Space, just after 51 s.
  constexpr double kSimulated = 51;
  double wall = 0;
  for (auto _ : state) {
    std::remove(score_file_name);
    const bench::ProgramRun r =
        bench::run_program_file({ORVANE_HEADLESS, "--keys", "session.keys"});
    if (r.status != 0) {
      state.SkipWithError("orvane-headless did not end normally");
      return;
    }
    state.SetIterationTime(r.wall_seconds);
    wall += r.wall_seconds;
  }
  session_counters(state, kSimulated * static_cast<double>(state.iterations()), wall);
}
BENCHMARK(BM_SessionProgram)->UseManualTime()->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace orvane

BENCHMARK_MAIN();
