#include "platform/pc/text_console.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "platform/pc/number_text.h"
#include "platform/pc/painter.h"
#include "platform/pc/pc_fonts.h"
#include "platform/pc/screen.h"
#include "platform/platform.h"

namespace orvane {

namespace {

// Draws the character of a text cell into the picture: its glyph in the
// foreground colour on colour 0, over whatever lay there.
void draw_cell(Painter& painter, const Screen& s, int row, int column) {
  const PcFont& font = *s.info.font;
  const auto code = static_cast<unsigned char>(s.text_at(row, column));
  const uint8_t* glyph = font.rows + static_cast<size_t>(code) * static_cast<size_t>(font.height);
  const auto foreground = static_cast<uint8_t>(s.info.foreground);
  const int left = (column - 1) * s.info.cell_width;
  const int top = (row - 1) * s.info.cell_height;
  const int height = std::min(font.height, s.info.cell_height);
  for (int y = 0; y < height; ++y) {
    const uint8_t bits = glyph[y];
    for (int x = 0; x < s.info.cell_width && x < 8; ++x) {
      const bool lit = (bits & (0x80 >> x)) != 0;
      painter.set(left + x, top + y, lit ? foreground : uint8_t{0});
    }
  }
}

// Moves text and picture up one text row, as the PC does when the cursor
// leaves the bottom row; the new bottom row is blank.
void scroll_up(Screen& s) {
  const auto columns = static_cast<size_t>(s.info.text_columns);
  std::move(s.text.begin() + static_cast<long>(columns), s.text.end(), s.text.begin());
  std::fill(s.text.end() - static_cast<long>(columns), s.text.end(), ' ');

  const size_t row_bytes =
      static_cast<size_t>(s.info.width) * static_cast<size_t>(s.info.cell_height);
  const size_t text_bytes = row_bytes * static_cast<size_t>(text_rows);
  const auto text_end = s.pixels.begin() + static_cast<long>(std::min(text_bytes, s.pixels.size()));
  std::move(s.pixels.begin() + static_cast<long>(row_bytes), text_end, s.pixels.begin());
  std::fill(text_end - static_cast<long>(row_bytes), text_end, uint8_t{0});

  Painter whole(s);
  whole.include(PixelRect{0, 0, s.info.width, s.info.height});
}

void next_row(Screen& s) {
  s.cursor_column = 1;
  if (s.cursor_row < text_rows) {
    ++s.cursor_row;
  } else {
    scroll_up(s);
  }
}

void put_character(Screen& s, char c) {
  // A full line waits past its last column until something follows, so a
  // line that fills the width and then ends moves down only once.
  if (s.cursor_column > s.info.text_columns) next_row(s);
  char& cell =
      s.text[static_cast<size_t>((s.cursor_row - 1) * s.info.text_columns + (s.cursor_column - 1))];
  Painter painter(s);
  if (cell != c) {
    cell = c;
    painter.include(PixelRect{
        (s.cursor_column - 1) * s.info.cell_width, (s.cursor_row - 1) * s.info.cell_height,
        s.cursor_column * s.info.cell_width, s.cursor_row * s.info.cell_height});
  }
  draw_cell(painter, s, s.cursor_row, s.cursor_column);
  ++s.cursor_column;
}

// Every print goes through here: the screen, then the device's echo.
void print(Platform& pc, std::string_view text, EndLine end) {
  Screen& s = pc.screen;
  for (char c : text) put_character(s, c);
  if (end == EndLine::yes) next_row(s);
  pc.device.text_printed(text, end == EndLine::yes);
}

}  // namespace

void move_cursor(Platform& pc, int16_t row, int16_t column) {
  Screen& s = pc.screen;
  s.cursor_row = std::clamp<int>(row, 1, text_rows);
  s.cursor_column = std::clamp<int>(column, 1, s.info.text_columns);
}

void print_text(Platform& pc, std::string_view text, EndLine end) {
  print(pc, text, end);
}

void print_number(Platform& pc, int16_t number, EndLine end) {
  print(pc, number_print_text(number), end);
}

void print_formatted(Platform& pc, std::string_view picture, double number, EndLine end) {
  print(pc, picture_text(picture, number), end);
}

}  // namespace orvane
