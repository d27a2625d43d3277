#pragma once
// The display adapter as the game sees it: one picture of palette indices per
// mode, the 25-row text grid laid over it, the cursor, the world window and
// the last point. Pure state; the operations on it are in display.h.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc/display_modes.h"

namespace orvane {

// A rectangle of pixels that changed, half-open: [x0, x1) x [y0, y1).
struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

struct Screen {
  ModeInfo info = mode_info(0);
  std::vector<uint8_t> pixels;  // info.width * info.height, row 0 at the top
  std::vector<char> text;       // text_rows * info.text_columns characters, blank = ' '
  int cursor_row = 1;           // 1..25
  int cursor_column = 1;        // 1..text_columns (+1 while a full line waits to wrap)

  // The world window of set_world_window, corners as given.
  float window_x1 = 0, window_y1 = 0, window_x2 = 0, window_y2 = 0;
  bool window_set = false;
  float last_x = 0, last_y = 0;  // the last point

  // Changed since the device last presented the picture.
  PixelRect dirty;
  // Bumped on every change, so a device can tell "nothing drawn since".
  uint64_t generation = 0;

  char text_at(int row, int column) const {
    return text[static_cast<size_t>((row - 1) * info.text_columns + (column - 1))];
  }
  uint8_t pixel_at(int x, int y) const { return pixels[static_cast<size_t>(y * info.width + x)]; }
  // The text grid as lines of the current width, trailing blanks cut.
  std::vector<std::string> text_lines() const;
};

}  // namespace orvane

namespace orvane {
// Puts the screen into a mode: its picture and text blank (colour 0), the
// cursor home, the whole picture marked changed. The world window and the last
// point are kept.
void reset_screen(Screen& screen, int16_t mode);
}  // namespace orvane
