#include "platform/pc/screen.h"

#include <string>
#include <utility>

namespace orvane {

namespace {

// Text mode's picture is its 80 x 25 cells drawn with the 8x16 font, light
// grey on black as the PC starts.
constexpr ModeInfo mode_text{0, 640, 400, 16, 7, 80, 8, 16};
constexpr ModeInfo mode_colour{9, 640, 350, 16, 15, 80, 8, 14};
constexpr ModeInfo mode_high_res{2, 640, 200, 2, 1, 80, 8, 8};
constexpr ModeInfo mode_medium_res{1, 320, 200, 4, 3, 40, 8, 8};

constexpr Rgb black{0x00, 0x00, 0x00};
constexpr Rgb white{0xFF, 0xFF, 0xFF};

// The sixteen colours of the PC's colour adapters, in their index order.
const std::vector<Rgb>& sixteen_colours() {
  static const std::vector<Rgb> colours{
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
  return colours;
}

}  // namespace

const ModeInfo& mode_info(int16_t mode) {
  switch (mode) {
    case 9:
      return mode_colour;
    case 2:
      return mode_high_res;
    case 1:
      return mode_medium_res;
    default:
      return mode_text;
  }
}

const std::vector<Rgb>& mode_palette(int16_t mode) {
  static const std::vector<Rgb> black_and_white{black, white};
  // Mode 1's colours as the PC sets them at start: the bright cyan, magenta
  // and white palette.
  static const std::vector<Rgb> four_colours{black, {0x55, 0xFF, 0xFF}, {0xFF, 0x55, 0xFF}, white};
  switch (mode) {
    case 2:
      return black_and_white;
    case 1:
      return four_colours;
    default:
      return sixteen_colours();
  }
}

std::vector<std::string> Screen::text_lines() const {
  std::vector<std::string> lines;
  const auto columns = static_cast<size_t>(info.text_columns);
  for (size_t row = 0; row < static_cast<size_t>(text_rows); ++row) {
    const auto from = text.begin() + static_cast<long>(row * columns);
    std::string line(from, from + static_cast<long>(columns));
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(std::move(line));
  }
  return lines;
}

void reset_screen(Screen& screen, int16_t mode) {
  screen.info = mode_info(mode);
  screen.pixels.assign(
      static_cast<size_t>(screen.info.width) * static_cast<size_t>(screen.info.height), 0);
  screen.text.assign(static_cast<size_t>(text_rows) * static_cast<size_t>(screen.info.text_columns),
                     ' ');
  screen.cursor_row = 1;
  screen.cursor_column = 1;
  screen.dirty = PixelRect{0, 0, screen.info.width, screen.info.height};
  ++screen.generation;
}

}  // namespace orvane
