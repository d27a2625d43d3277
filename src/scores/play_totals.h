#pragma once
#include <cstdint>

namespace orvane {

// The player's results since start-up, never reset while the program runs.
struct PlayTotals {
  int16_t attacks = 0;    // runs ended, by impact or by ESC
  int16_t destroyed = 0;  // runs assessed "HIT"
  float percentage = 0;   // destroyed / attacks x 100 after every run
};

// The game's number, which selects its score table's title and column heads.
inline constexpr int16_t game_id = 4;

}  // namespace orvane
