// The score file under load: the runner started on files far larger than any
// the game writes (its peak memory and its time, to the table or to the
// failure), and a save with the lock that keeps two games apart against one
// without it. Each start is a process of its own; its peak resident memory
// comes from the kernel's account of the finished child.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/sim_device.h"
#include "scores/score_file.h"

namespace orvane {
namespace {

const std::string kRecord = "\"PLAYER                        \",10,5,50\r\n";

// The files the runner starts on.
enum class Kind { ten_rows, hundred_megabytes, ten_rows_then_2gb_hole, two_gb_hole, long_field };

void make_file(Kind kind) {
  const char* name = score_file_name;
  std::string ten;
  for (int i = 0; i < 10; ++i) ten += kRecord;
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  switch (kind) {
    case Kind::ten_rows:
      out << ten;
      break;
    case Kind::hundred_megabytes:
      // Written a record at a time: the benchmark's own memory, which a
      // started child shares until it runs the runner, stays small.
      for (int i = 0; i < (100 << 20) / static_cast<int>(kRecord.size()); ++i) out << kRecord;
      break;
    case Kind::ten_rows_then_2gb_hole:
      out << ten;
      out.close();
      (void)::truncate(name, off_t{2} << 30);
      break;
    case Kind::two_gb_hole:
      out.close();
      (void)::truncate(name, off_t{2} << 30);
      break;
    case Kind::long_field: {
      const std::string sevens(1000, '7');
      out << "\"ACE\",";
      for (int i = 0; i < 100'000; ++i) out << sevens;
      out << ",1,100\r\n";
      break;
    }
  }
}

struct Start {
  int status = -1;
  double wall_seconds = 0;
  long peak_kib = 0;  // the child's peak resident memory
};

// The runner to the table and its question ("n"), or to its failure.
Start start_runner(const std::string& keys) {
  const std::vector<std::string> args = {ORVANE_HEADLESS, "--keys", keys};
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  Start s;
  const bench::WallClock::time_point begin = bench::WallClock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    s.wall_seconds = bench::seconds_since(begin);
    s.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    s.peak_kib = usage.ru_maxrss;
  }
  posix_spawn_file_actions_destroy(&actions);
  return s;
}

void BM_StartOnAFile(benchmark::State& state) {
  const bench::ScratchDirectory scratch;
  const auto kind = static_cast<Kind>(state.range(0));
  make_file(kind);
  const std::string keys = (scratch.path() / "start.keys").string();
  {
    std::ofstream(keys) << "wait 3\nkey n\n";
  }
  long peak = 0;
  int status = -1;
  for (auto _ : state) {
    const Start s = start_runner(keys);
    state.SetIterationTime(s.wall_seconds);
    peak = std::max(peak, s.peak_kib);
    status = s.status;
  }
  state.counters["peak_MiB"] = static_cast<double>(peak) / 1024.0;
  state.counters["status"] = status;
}
BENCHMARK(BM_StartOnAFile)
    ->ArgName("file")
    ->DenseRange(0, 4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

ScoreTable full_table() {
  ScoreTable table;
  table.count = max_score_rows;
  for (int16_t n = 1; n <= max_score_rows; ++n) {
    ScoreEntry& e = table.row(n);
    e.name = storable_name("PLAYER " + std::to_string(n));
    e.attacks = static_cast<int16_t>(100 + n);
    e.destroyed = static_cast<int16_t>(60 - n);
    e.percentage = static_cast<float>(e.destroyed) * 100.0f / static_cast<float>(e.attacks);
  }
  return table;
}

SimOptions endless_session() {
  SimOptions options;
  options.limit = 1e9;
  return options;
}

// A save as the entry makes it: with the lock, the table loaded again under
// it, written and put in place, the lock let go; or the same without the lock.
void BM_SaveWithLock(benchmark::State& state) {
  const bench::ScratchDirectory scratch;
  SimDevice device(endless_session());
  Platform pc(device);
  const ScoreTable table = full_table();
  const bool locked = state.range(0) != 0;
  open_file(pc, score_file_name, FileMode::output);
  for (int16_t n = 1; n <= table.count; ++n) write_score_record(pc, table.row(n));
  close_file(pc);
  for (auto _ : state) {
    if (locked) lock_score_file(pc);
    ScoreTable now = load_score_table(pc);
    close_file(pc);
    open_file(pc, score_file_name, FileMode::output);
    for (int16_t n = 1; n <= now.count; ++n) write_score_record(pc, now.row(n));
    close_file(pc);
    if (locked) unlock_score_file(pc);
  }
}
BENCHMARK(BM_SaveWithLock)->ArgName("locked")->Arg(0)->Arg(1)->UseRealTime()->Unit(
    benchmark::kMicrosecond);

}  // namespace
}  // namespace orvane

BENCHMARK_MAIN();
