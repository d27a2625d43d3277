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
#include "bench_tables.h"
#include "platform/devices/sim_device.h"
#include "platform/pc/files.h"
#include "platform/platform.h"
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

void BM_StartOnAFile(benchmark::State& state) {
  const bench::ScratchDirectory scratch;
  const auto kind = static_cast<Kind>(state.range(0));
  make_file(kind);
  const std::string keys = (scratch.path() / "start.keys").string();
  { std::ofstream(keys) << "wait 3\nkey n\n"; }
  long peak = 0;
  int status = -1;
  for (auto _ : state) {
    const bench::ProgramRun s = bench::run_program_file({ORVANE_HEADLESS, "--keys", keys});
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
  const ScoreTable table = bench::full_table();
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
BENCHMARK(BM_SaveWithLock)
    ->ArgName("locked")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvane

BENCHMARK_MAIN();
