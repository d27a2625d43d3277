#include "platform/pc/raster.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/pc/painter.h"
#include "platform/pc/screen.h"
#include "platform/platform.h"

namespace orvane {

namespace {

bool has_graphics(const Screen& screen) {
  return screen.info.mode != 0;
}

// -1 (the game uses no other negative code) is the mode's foreground; a code
// above the mode's highest colour draws as the highest.
uint8_t resolve_colour(const Screen& screen, int16_t colour) {
  if (colour < 0) return static_cast<uint8_t>(screen.info.foreground);
  return static_cast<uint8_t>(std::min<int>(colour, screen.info.colours - 1));
}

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

}  // namespace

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

}  // namespace orvane
