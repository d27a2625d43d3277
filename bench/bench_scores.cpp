// The score file: loading a full table of ten rows, and saving it whole, as
// the entry and the deletion of names do. A save writes a temporary file,
// syncs it to the disk and renames it over the old one, so the disk's sync
// is most of its time; the figure depends on the file system far more than
// on the processor.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench_support.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/sim_device.h"
#include "scores/score_file.h"

namespace orvane {
namespace {

SimOptions endless_session() {
  SimOptions options;
  options.limit = 1e9;
  return options;
}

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

void save(Platform& pc, const ScoreTable& table) {
  open_file(pc, score_file_name, FileMode::output);
  for (int16_t n = 1; n <= table.count; ++n) write_score_record(pc, table.row(n));
  close_file(pc);
}

void BM_LoadScoreTable(benchmark::State& state) {
  const bench::ScratchDirectory scratch;
  SimDevice device(endless_session());
  Platform pc(device);
  save(pc, full_table());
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
  const ScoreTable table = full_table();
  for (auto _ : state) save(pc, table);
  state.SetLabel(scratch.path().parent_path().string());
}
BENCHMARK(BM_SaveScoreTable)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvane

BENCHMARK_MAIN();
