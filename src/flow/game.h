#pragma once
// What game flow owns for the life of the program.

#include <cstdint>
#include <vector>

#include "platform/pc/numbers.h"
#include "scores/play_totals.h"
#include "sim/run_state.h"

namespace orvane {

// The outlines of the maker's three letters on the title, indexed from 1 in
// the game's terms (element 0 is point 1). Each outline is closed: its last
// point repeats the first.
struct TitleOutlines {
  std::vector<float> letter1_x, letter1_y;
  std::vector<float> letter2_x, letter2_y;
  std::vector<float> letter3_x, letter3_y;  // stored 1.5 to the right of where they are drawn
};

struct Game {
  TitleOutlines title;
  float loop_calibration = 0;  // seconds that 1000 passes of the counted loop take
  int16_t display_mode = 0;    // 9, 2 or 1 once selected
  int16_t display_error = 0;   // the error code of the latest failed mode switch
  Flag keep_playing = false_flag;
  PlayTotals totals;
  RunState run;
};

}  // namespace orvane
