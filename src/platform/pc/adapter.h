#pragma once
// A display adapter named by its best mode, as the runner's --adapter and the
// tests choose one: 9 offers every mode; 2 refuses mode 9; 1 refuses 9 and 2
// but has mode 1 and its switch to 80 columns; 0 has no graphics mode.

#include <cstdint>

namespace orvane {

constexpr bool adapter_offers_mode(int16_t adapter, int16_t mode) {
  switch (mode) {
    case 9:
      return adapter >= 9;
    case 2:
      return adapter >= 2;
    case 1:
      return adapter >= 1;
    case 0:
      return true;
    default:
      return false;
  }
}

constexpr bool adapter_offers_80_columns_in_mode_1(int16_t adapter) {
  return adapter >= 1;
}

}  // namespace orvane
