/*
 * Blanks the screen's state for a mode, and reads its text grid back as lines.
 */
#include "platform/pc/screen.h"

#include <string>
#include <utility>

namespace orvane {

std::vector<std::string> Screen::text_lines() const {
  std::vector<std::string> lines;
  const auto columns = static_cast<size_t>(info.text_columns);
  for (size_t row = 0; row < static_cast<size_t>(text_rows); ++row) {
    const auto from = text.begin() + static_cast<long>(row * columns);
    std::string line(from, from + static_cast<long>(columns));
    // On a blank row find_last_not_of gives npos, and adding 1 wraps it to 0, so the row becomes
    // an empty line.
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(std::move(line));
  }
  return lines;
}

void reset_screen(Screen& screen, int16_t mode) {
  // The new info comes first, because the sizes of the picture, the text and the changed area
  // follow from it.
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
