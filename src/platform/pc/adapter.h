#pragma once
// A display adapter is the set of display modes it offers. The runner's
// --adapter and the tests name one by its best mode: it offers that mode and
// every mode after it in display_modes, so 9 offers every mode; 2 refuses
// mode 9; 1 refuses 9 and 2 but has mode 1 and its switch to 80 columns; 0
// has no graphics mode. Any other name offers text mode alone.

#include <array>
#include <cstdint>

#include "platform/pc/display_modes.h"

namespace orvane {

struct Adapter {
  std::array<bool, display_modes.size()> offered{};  // by row of display_modes

  constexpr bool offers(int16_t mode) const {
    const size_t row = display_mode_row(mode);
    return row < offered.size() && offered[row];
  }
};

constexpr Adapter adapter_named(int16_t best_mode) {
  Adapter adapter;
  const size_t best = display_mode_row(best_mode);
  for (size_t row = 0; row < display_modes.size(); ++row) {
    adapter.offered[row] = best < display_modes.size() && row >= best;
  }
  adapter.offered[display_mode_row(0)] = true;  // every PC shows text
  return adapter;
}

// Every mode there is: the window's and the page's adapter.
constexpr Adapter every_mode() {
  Adapter adapter;
  adapter.offered.fill(true);
  return adapter;
}

constexpr bool adapter_offers_mode(int16_t adapter, int16_t mode) {
  return adapter_named(adapter).offers(mode);
}

// Mode 1's switch to 80 columns comes with mode 1.
constexpr bool adapter_offers_80_columns_in_mode_1(int16_t adapter) {
  return adapter_named(adapter).offers(1);
}

}  // namespace orvane
