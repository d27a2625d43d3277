#pragma once
// The PC's display modes, in one table. Everything that names the modes
// (the screen, the adapters, the devices' offers, the replay file's header)
// goes through this table, so a new mode is one row here plus its drawing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/pc/pc_fonts.h"

namespace orvane {

inline constexpr int text_rows = 25;

struct Rgb {
  uint8_t r, g, b;
};

// What one display mode is: its picture, its colours, its text cells.
struct ModeInfo {
  int16_t mode;        // the code set_display_mode takes: 9, 2, 1 or 0
  int width, height;   // picture in pixels (mode 0: the text drawn with the 8x16 font)
  int colours;         // palette entries; colour indices above the highest draw as the highest
  int16_t foreground;  // what colour -1 means
  int text_columns;    // 80 or 40
  int cell_width;      // 8
  int cell_height;     // the font's rows: 14, 8 or 16
  const Rgb* palette;  // `colours` entries, by colour index
  const PcFont* font;  // the glyphs of the text cells
};

namespace palettes {

inline constexpr Rgb black{0x00, 0x00, 0x00};
inline constexpr Rgb white{0xFF, 0xFF, 0xFF};

// The sixteen colours of the PC's colour adapters, in their index order.
inline constexpr Rgb sixteen_colours[16] = {
    black,
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    white,
};
inline constexpr Rgb black_and_white[2] = {black, white};
// Mode 1's colours as the PC sets them at start: the bright cyan, magenta and
// white palette.
inline constexpr Rgb four_colours[4] = {black, {0x55, 0xFF, 0xFF}, {0xFF, 0x55, 0xFF}, white};

}  // namespace palettes

// Every mode, best first: the order in which an adapter named by its best
// mode offers them (adapter.h) and in which a replay's header lists them.
inline constexpr std::array<ModeInfo, 4> display_modes{{
    {9, 640, 350, 16, 15, 80, 8, 14, palettes::sixteen_colours, &font8x14},
    {2, 640, 200, 2, 1, 80, 8, 8, palettes::black_and_white, &font8x8},
    {1, 320, 200, 4, 3, 40, 8, 8, palettes::four_colours, &font8x8},
    // Text mode's picture is its 80 x 25 cells drawn with the 8x16 font, light
    // grey on black as the PC starts.
    {0, 640, 400, 16, 7, 80, 8, 16, palettes::sixteen_colours, &font8x16},
}};

// The row of a mode code, or display_modes.size() for a code no mode has.
constexpr size_t display_mode_row(int16_t mode) {
  size_t row = 0;
  while (row < display_modes.size() && display_modes[row].mode != mode) ++row;
  return row;
}

constexpr bool is_mode_code(int16_t mode) {
  return display_mode_row(mode) < display_modes.size();
}

// The text cells tile the picture in every mode.
static_assert([] {
  for (const ModeInfo& m : display_modes) {
    if (m.cell_width * m.text_columns != m.width || m.cell_height * text_rows != m.height) {
      return false;
    }
  }
  return true;
}());

// The description of a mode code; any other code yields mode 0's.
constexpr const ModeInfo& mode_info(int16_t mode) {
  const size_t row = display_mode_row(mode);
  return row < display_modes.size() ? display_modes[row] : display_modes[display_mode_row(0)];
}

// The palette of a mode: mode 9 the standard EGA 16, mode 2 black and white,
// mode 1 black, cyan, magenta, white; mode 0 the 16 text colours.
constexpr std::span<const Rgb> mode_palette(int16_t mode) {
  const ModeInfo& info = mode_info(mode);
  return {info.palette, static_cast<size_t>(info.colours)};
}

}  // namespace orvane
