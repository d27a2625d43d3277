// The score file: loading a full table of ten rows, and saving it whole, as
// the entry and the deletion of names do. A save writes a temporary file,
// syncs it to the disk and renames it over the old one, so the disk's sync
// is most of its time; the figure depends on the file system far more than
// on the processor.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench_support.h"
#include "bench_tables.h"
#include "platform/devices/sim_device.h"
#include "platform/pc/files.h"
#include "platform/platform.h"
#include "scores/score_file.h"

namespace orvane {
namespace {

SimOptions endless_session() {
  SimOptions options;
  options.limit = 1e9;
  return options;
}

void save(Platform& pc, const ScoreTable& table) {
  open_file(pc, score_file_name, FileMode::output);
  for (int16_t n = 1; n <= table.count; ++n) write_score_record(pc, table.row(n));
  close_file(pc);
}

void BM_LoadScoreTable(benchmark::State& state) {
  const bench::ScratchDirectory scratch;
  SimDevice device(endless_session());
  Platform pc(device);
  save(pc, bench::full_table());
  for (auto _ : state) {
    ScoreTable table = load_score_table(pc);
    close_file(pc);
    benchmark::DoNotOptimize(table.count);
  }
}
BENCHMARK(BM_LoadScoreTable);

void BM_SaveScoreTable(benchmark::State& state) {
  const bench::ScratchDirectory scratch;
  SimDevice device(endless_session());
  Platform pc(device);
  const ScoreTable table = bench::full_table();
  for (auto _ : state) save(pc, table);
  state.SetLabel(scratch.path().parent_path().string());
}
BENCHMARK(BM_SaveScoreTable)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvane

BENCHMARK_MAIN();
