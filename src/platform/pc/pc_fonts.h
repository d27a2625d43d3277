#pragma once
// The PC's bitmap fonts, compiled at build time from Debian's console fonts
// (Lat15-VGA8, -VGA14, -VGA16). Indexed by the PC's character code (code page
// 437): glyph c is rows [c * height, (c + 1) * height), bit 7 the leftmost pixel.

#include <cstdint>

namespace orvane {

struct PcFont {
  int height;
  const uint8_t* rows;  // 256 * height bytes
};

extern const PcFont font8x8;
extern const PcFont font8x14;
extern const PcFont font8x16;

}  // namespace orvane
