#pragma once
// The score table the score benchmarks load and save: ten rows, as full as
// the game ever writes it.

#include <cstdint>
#include <string>

#include "scores/score_file.h"

namespace orvane::bench {

inline ScoreTable full_table() {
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

}  // namespace orvane::bench
