#include "platform/display.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/pc_fonts.h"
#include "platform/platform.h"
#include "platform/screen.h"

namespace orvane {

namespace {

bool is_mode_code(int16_t mode) {
  return mode == 9 || mode == 2 || mode == 1 || mode == 0;
}

bool has_graphics(const Screen& screen) {
  return screen.info.mode != 0;
}

// -1 (the game uses no other negative code) is the mode's foreground; a code
// above the mode's highest colour draws as the highest.
uint8_t resolve_colour(const Screen& screen, int16_t colour) {
  if (colour < 0) return static_cast<uint8_t>(screen.info.foreground);
  return static_cast<uint8_t>(std::min<int>(colour, screen.info.colours - 1));
}

const PcFont& mode_font(const Screen& screen) {
  switch (screen.info.cell_height) {
    case 14:
      return kFont8x14;
    case 16:
      return kFont8x16;
    default:
      return kFont8x8;
  }
}

// Sets pixels and remembers the rectangle it changed; done() hands that to
// the screen, so a device presents only what changed and an unchanged screen
// keeps its generation.
class Painter {
 public:
  explicit Painter(Screen& screen) : screen_(screen) {}
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;
  ~Painter() { done(); }

  // (x, y) must lie on the picture.
  void set(int x, int y, uint8_t colour) {
    uint8_t& p = screen_.pixels[static_cast<size_t>(y) * static_cast<size_t>(screen_.info.width) +
                                static_cast<size_t>(x)];
    if (p == colour) return;
    p = colour;
    include(PixelRect{x, y, x + 1, y + 1});
  }
  void include(const PixelRect& r) {
    if (changed_.empty()) {
      changed_ = r;
    } else {
      changed_ = PixelRect{std::min(changed_.x0, r.x0), std::min(changed_.y0, r.y0),
                           std::max(changed_.x1, r.x1), std::max(changed_.y1, r.y1)};
    }
  }
  void done() {
    if (changed_.empty()) return;
    PixelRect& dirty = screen_.dirty;
    if (dirty.empty()) {
      dirty = changed_;
    } else {
      dirty = PixelRect{std::min(dirty.x0, changed_.x0), std::min(dirty.y0, changed_.y0),
                        std::max(dirty.x1, changed_.x1), std::max(dirty.y1, changed_.y1)};
    }
    ++screen_.generation;
    changed_ = PixelRect{};
  }

 private:
  Screen& screen_;
  PixelRect changed_;
};

// ---- World coordinates ------------------------------------------------------
//
// The window's x range maps onto the pixel centres 0 .. width-1 and its y
// range onto height-1 .. 0, so lines along the window's edges lie on the
// picture's outermost pixels. A pixel owns the world points within half a
// pixel of its centre. Before any window is set, world coordinates are the
// PC's physical pixel coordinates, y downwards. A window of no width (or no
// height) maps every x (or y) onto pixel 0.

struct PixelPoint {
  double x, y;
};

PixelPoint to_pixels(const Screen& s, float wx, float wy) {
  if (!s.window_set) return PixelPoint{wx, wy};
  const double x_low = std::min(s.window_x1, s.window_x2);
  const double x_span = std::fabs(double{s.window_x2} - double{s.window_x1});
  const double y_high = std::max(s.window_y1, s.window_y2);
  const double y_span = std::fabs(double{s.window_y2} - double{s.window_y1});
  // Multiplying before dividing keeps a point halfway across the window
  // exactly halfway between two pixels.
  const double x = x_span > 0 ? (wx - x_low) * (s.info.width - 1) / x_span : 0.0;
  const double y = y_span > 0 ? (y_high - wy) * (s.info.height - 1) / y_span : 0.0;
  return PixelPoint{x, y};
}

int nearest_pixel(double p, int size) {
  return static_cast<int>(std::clamp(std::nearbyint(p), 0.0, static_cast<double>(size - 1)));
}

bool on_picture(const Screen& s, PixelPoint p) {
  return p.x >= -0.5 && p.x < s.info.width - 0.5 && p.y >= -0.5 && p.y < s.info.height - 0.5;
}

// Cuts the segment a-b to the picture's area (each pixel with its half-pixel
// margin) in real coordinates, so end points any distance away give only the
// visible part. Returns false when nothing of it is on the picture.
bool clip_to_picture(const Screen& s, PixelPoint& a, PixelPoint& b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  double t0 = 0.0;
  double t1 = 1.0;
  // Each edge as p * t <= q.
  const double edges[4][2] = {
      {-dx, a.x + 0.5},
      {dx, (s.info.width - 0.5) - a.x},
      {-dy, a.y + 0.5},
      {dy, (s.info.height - 0.5) - a.y},
  };
  for (const auto& edge : edges) {
    const double p = edge[0];
    const double q = edge[1];
    if (p == 0.0) {
      if (q < 0.0) return false;
      continue;
    }
    const double t = q / p;
    if (p < 0.0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
  }
  const PixelPoint from = a;
  a = PixelPoint{from.x + t0 * dx, from.y + t0 * dy};
  b = PixelPoint{from.x + t1 * dx, from.y + t1 * dy};
  return true;
}

void raster_line(Painter& painter, const Screen& s, PixelPoint a, PixelPoint b, uint8_t colour) {
  if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) {
    return;
  }
  if (!clip_to_picture(s, a, b)) return;
  // One pixel per row of a steep line, per column of a flat one, each the
  // pixel nearest to the real line: the visible part of a line from far away
  // lies exactly where the whole line would.
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const bool steep = std::fabs(dy) > std::fabs(dx);
  const double from = steep ? a.y : a.x;
  const double run = steep ? dy : dx;
  const double slope = run != 0.0 ? (steep ? dx : dy) / run : 0.0;
  const int length = steep ? s.info.height : s.info.width;
  const int first = nearest_pixel(from, length);
  const int last = nearest_pixel(steep ? b.y : b.x, length);
  const int step = first <= last ? 1 : -1;
  for (int i = first;; i += step) {
    const double across = (steep ? a.x : a.y) + (i - from) * slope;
    if (steep) {
      painter.set(nearest_pixel(across, s.info.width), i, colour);
    } else {
      painter.set(i, nearest_pixel(across, s.info.height), colour);
    }
    if (i == last) break;
  }
}

void fill_box(Painter& painter, const Screen& s, PixelPoint a, PixelPoint b, uint8_t colour) {
  if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) {
    return;
  }
  const double left = std::nearbyint(std::min(a.x, b.x));
  const double right = std::nearbyint(std::max(a.x, b.x));
  const double top = std::nearbyint(std::min(a.y, b.y));
  const double bottom = std::nearbyint(std::max(a.y, b.y));
  if (right < 0 || bottom < 0 || left > s.info.width - 1 || top > s.info.height - 1) return;
  const int x0 = nearest_pixel(left, s.info.width);
  const int x1 = nearest_pixel(right, s.info.width);
  const int y0 = nearest_pixel(top, s.info.height);
  const int y1 = nearest_pixel(bottom, s.info.height);
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) painter.set(x, y, colour);
  }
}

// ---- Text -------------------------------------------------------------------

// Draws the character of a text cell into the picture: its glyph in the
// foreground colour on colour 0, over whatever lay there.
void draw_cell(Painter& painter, const Screen& s, int row, int column) {
  const PcFont& font = mode_font(s);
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
  const size_t text_bytes = row_bytes * static_cast<size_t>(kTextRows);
  const auto text_end = s.pixels.begin() + static_cast<long>(std::min(text_bytes, s.pixels.size()));
  std::move(s.pixels.begin() + static_cast<long>(row_bytes), text_end, s.pixels.begin());
  std::fill(text_end - static_cast<long>(row_bytes), text_end, uint8_t{0});

  Painter whole(s);
  whole.include(PixelRect{0, 0, s.info.width, s.info.height});
}

void next_row(Screen& s) {
  s.cursor_column = 1;
  if (s.cursor_row < kTextRows) {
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

int16_t set_display_mode(Platform& pc, int16_t mode) {
  if (!is_mode_code(mode) || !pc.device.offers_mode(mode)) return kNoSuchMode;
  reset_screen(pc.screen, mode);
  return 0;
}

int16_t set_text_width(Platform& pc, int16_t columns) {
  const ModeInfo& info = pc.screen.info;
  if (columns == info.text_columns) return 0;
  if (columns == 80 && info.mode == 1) {
    if (!pc.device.offers_80_columns_in_mode_1()) return kNoSuchMode;
    reset_screen(pc.screen, 2);
    return 0;
  }
  return kNoSuchMode;
}

void clear_screen(Platform& pc) {
  reset_screen(pc.screen, pc.screen.info.mode);
}

void set_world_window(Platform& pc, float x1, float y1, float x2, float y2) {
  Screen& s = pc.screen;
  s.window_x1 = x1;
  s.window_y1 = y1;
  s.window_x2 = x2;
  s.window_y2 = y2;
  s.window_set = true;
}

void draw_line(Platform& pc, float x1, float y1, float x2, float y2, int16_t colour,
               LineKind kind) {
  Screen& s = pc.screen;
  s.last_x = x2;
  s.last_y = y2;
  if (!has_graphics(s)) return;
  const uint8_t c = resolve_colour(s, colour);
  Painter painter(s);
  switch (kind) {
    case LineKind::line:
      raster_line(painter, s, to_pixels(s, x1, y1), to_pixels(s, x2, y2), c);
      break;
    case LineKind::box: {
      const PixelPoint a = to_pixels(s, x1, y1);
      const PixelPoint b = to_pixels(s, x2, y1);
      const PixelPoint d = to_pixels(s, x1, y2);
      const PixelPoint e = to_pixels(s, x2, y2);
      raster_line(painter, s, a, b, c);
      raster_line(painter, s, b, e, c);
      raster_line(painter, s, e, d, c);
      raster_line(painter, s, d, a, c);
      break;
    }
    case LineKind::filled_box:
      fill_box(painter, s, to_pixels(s, x1, y1), to_pixels(s, x2, y2), c);
      break;
  }
}

void line_to(Platform& pc, float x, float y, int16_t colour) {
  draw_line(pc, pc.screen.last_x, pc.screen.last_y, x, y, colour, LineKind::line);
}

void plot_point(Platform& pc, float x, float y, int16_t colour) {
  Screen& s = pc.screen;
  s.last_x = x;
  s.last_y = y;
  if (!has_graphics(s)) return;
  const PixelPoint p = to_pixels(s, x, y);
  if (!on_picture(s, p)) return;
  Painter painter(s);
  painter.set(nearest_pixel(p.x, s.info.width), nearest_pixel(p.y, s.info.height),
              resolve_colour(s, colour));
}

// A scanline fill. The region is everything 4-connected to the seed that is
// not of the border colour, whatever colour it has now: a record of the pixels
// filled (not their colour) says where the fill has been, so a region already
// partly in the fill colour is filled whole and the fill always ends. Each
// pixel enters the stack of spans to visit at most once, which bounds it.
void flood_fill(Platform& pc, float x, float y, int16_t fill_colour, int16_t border_colour) {
  Screen& s = pc.screen;
  if (!has_graphics(s)) return;
  const PixelPoint seed = to_pixels(s, x, y);
  if (!std::isfinite(seed.x) || !std::isfinite(seed.y) || !on_picture(s, seed)) return;
  const int width = s.info.width;
  const int height = s.info.height;
  const uint8_t fill = resolve_colour(s, fill_colour);
  const uint8_t border = resolve_colour(s, border_colour);
  const auto index = [width](int px, int py) {
    return static_cast<size_t>(py) * static_cast<size_t>(width) + static_cast<size_t>(px);
  };

  enum : uint8_t { untouched = 0, queued = 1, filled = 2 };
  std::vector<uint8_t> state(s.pixels.size(), untouched);
  const auto open = [&](int px, int py) {
    const size_t i = index(px, py);
    return s.pixels[i] != border && state[i] != filled;
  };

  const int seed_x = nearest_pixel(seed.x, width);
  const int seed_y = nearest_pixel(seed.y, height);
  if (!open(seed_x, seed_y)) return;

  Painter painter(s);
  std::vector<std::pair<int, int>> stack;
  stack.emplace_back(seed_x, seed_y);
  state[index(seed_x, seed_y)] = queued;
  while (!stack.empty()) {
    const auto [sx, sy] = stack.back();
    stack.pop_back();
    if (!open(sx, sy)) continue;
    int left = sx;
    while (left > 0 && open(left - 1, sy)) --left;
    int right = sx;
    while (right < width - 1 && open(right + 1, sy)) ++right;
    for (int px = left; px <= right; ++px) {
      state[index(px, sy)] = filled;
      painter.set(px, sy, fill);
    }
    // One stack entry for each run of open pixels above and below the span.
    for (const int ny : {sy - 1, sy + 1}) {
      if (ny < 0 || ny >= height) continue;
      bool in_run = false;
      for (int px = left; px <= right; ++px) {
        if (!open(px, ny)) {
          in_run = false;
          continue;
        }
        if (in_run) continue;
        in_run = true;
        uint8_t& mark = state[index(px, ny)];
        if (mark == untouched) {
          mark = queued;
          stack.emplace_back(px, ny);
        }
      }
    }
  }
}

void move_cursor(Platform& pc, int16_t row, int16_t column) {
  Screen& s = pc.screen;
  s.cursor_row = std::clamp<int>(row, 1, kTextRows);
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

std::string number_print_text(int16_t number) {
  const int32_t value = number;
  std::string text = value < 0 ? "-" : " ";
  text += std::to_string(value < 0 ? -value : value);
  text += ' ';
  return text;
}

// The digit positions are the "#"s with at most one "." among them; text
// before and after them is printed as it stands.
std::string picture_text(std::string_view picture, double number) {
  size_t start = 0;
  while (start < picture.size() && picture[start] != '#' &&
         !(picture[start] == '.' && start + 1 < picture.size() && picture[start + 1] == '#')) {
    ++start;
  }
  size_t end = start;
  int decimals = 0;
  bool point = false;
  for (; end < picture.size(); ++end) {
    const char c = picture[end];
    if (c == '#') {
      if (point) ++decimals;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  const size_t width = end - start;

  // printf rounds from the exact binary value, ties to even.
  const int length = std::snprintf(nullptr, 0, "%.*f", decimals, number);
  std::string field(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
  std::snprintf(field.data(), field.size(), "%.*f", decimals, number);
  field.pop_back();
  if (point && decimals == 0) field += '.';
  std::string text(picture.substr(0, start));
  if (field.size() > width) {
    // A picture with no place before the point leaves out the leading zero.
    const size_t zero = field[0] == '-' ? 1 : 0;
    if (field.size() == width + 1 && field.compare(zero, 2, "0.") == 0) {
      field.erase(zero, 1);
    } else {
      text += '%';
    }
  }
  text.append(width > field.size() ? width - field.size() : 0, ' ');
  text += field;
  text += picture.substr(end);
  return text;
}

void present_picture(Platform& pc) {
  present_screen(pc);
}

}  // namespace orvane
