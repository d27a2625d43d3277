/*
 * Turns a picture of palette indices into window pixels in two stages. The first works out, from
 * the picture and window sizes alone, which one or two source pixels each column and row of the
 * area reads. The second uses those tables to find the window pixels a change touches and to draw
 * them. The nearest-pixel enlargement is never stored: its coordinates are divided back to source
 * pixels while the tables are built. The tables fit only the sizes they were made for.
 */
#include "platform/devices/window/picture_scaling.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvane {

// The side that does not fit is derived from the other, rounded to nearest: 1920 x 1080 gives a
// width of 4321 / 3 = 1440 and an area from x 240 to 1680.
PixelRect picture_area(int window_width, int window_height) {
  int width = window_width;
  int height = window_height;
  // Integer arithmetic, so a window of exactly 4:3 is filled exactly.
  if (int64_t{window_width} * 3 > int64_t{window_height} * 4) {
    width = static_cast<int>((int64_t{window_height} * 4 + 1) / 3);
  } else {
    height = static_cast<int>((int64_t{window_width} * 3 + 2) / 4);
  }
  width = std::min(width, window_width);
  height = std::min(height, window_height);
  const int x0 = (window_width - width) / 2;
  const int y0 = (window_height - height) / 2;
  return PixelRect{x0, y0, x0 + width, y0 + height};
}

int whole_factor(int source, int destination) {
  if (source <= 0) return 1;
  // Division rounded up: 640 pixels on 1440 give 2079 / 640 = 3.
  return std::max(1, (destination + source - 1) / source);
}

std::vector<AxisSample> axis_samples(int source, int destination) {
  std::vector<AxisSample> samples(static_cast<size_t>(std::max(destination, 0)));
  if (source <= 0 || destination <= 0) return samples;
  const int factor = whole_factor(source, destination);
  const int64_t upscaled = int64_t{factor} * source;
  for (int u = 0; u < destination; ++u) {
    // The centre of destination pixel u, in pixels of the whole-factor image.
    const double x = (u + 0.5) * static_cast<double>(upscaled) / destination - 0.5;
    int64_t i = static_cast<int64_t>(std::floor(x));
    double t = x - static_cast<double>(i);
    if (i < 0) {
      i = 0;
      t = 0;
    } else if (i >= upscaled - 1) {
      // At an exact multiple the last pixel lands here, and i + 1 would give a source pixel past
      // the end.
      i = upscaled - 1;
      t = 0;
    }
    AxisSample& s = samples[static_cast<size_t>(u)];
    s.first = static_cast<int>(i / factor);
    s.second = static_cast<int>((i + 1) / factor);
    const auto weight = static_cast<uint32_t>(std::lround(t * 256));
    if (s.second == s.first || weight == 0) {
      s.second = s.first;
    } else if (weight >= 256) {
      // A weight rounded up to 256 means the second pixel alone, stored as weight 0 like any other
      // unmixed sample.
      s.first = s.second;
    } else {
      s.weight = weight;
    }
  }
  return samples;
}

ScaleGeometry scale_geometry(int picture_width, int picture_height, int window_width,
                             int window_height) {
  ScaleGeometry g;
  g.picture_width = picture_width;
  g.picture_height = picture_height;
  g.window_width = window_width;
  g.window_height = window_height;
  g.area = picture_area(window_width, window_height);
  const int width = g.area.x1 - g.area.x0;
  const int height = g.area.y1 - g.area.y0;
  g.factor_x = whole_factor(picture_width, width);
  g.factor_y = whole_factor(picture_height, height);
  g.columns = axis_samples(picture_width, width);
  g.rows = axis_samples(picture_height, height);
  return g;
}

namespace {

// The destination pixels [from, to) of an axis whose samples read any of the
// source pixels [low, high).
void reached(const std::vector<AxisSample>& samples, int low, int high, int& from, int& to) {
  // Two forward scans suffice because the samples never step backwards. With 640 on 1440, a change
  // to source column 1 gives [2, 5), as pixel 2 already mixes it in.
  from = 0;
  to = 0;
  const int count = static_cast<int>(samples.size());
  int u = 0;
  while (u < count && std::max(samples[static_cast<size_t>(u)].first,
                               samples[static_cast<size_t>(u)].second) < low) {
    ++u;
  }
  from = u;
  while (u < count && samples[static_cast<size_t>(u)].first < high) ++u;
  to = u;
}

}  // namespace

PixelRect destination_of(const ScaleGeometry& geometry, PixelRect changed) {
  changed.x0 = std::max(changed.x0, 0);
  changed.y0 = std::max(changed.y0, 0);
  changed.x1 = std::min(changed.x1, geometry.picture_width);
  changed.y1 = std::min(changed.y1, geometry.picture_height);
  if (changed.empty()) return PixelRect{};
  PixelRect d;
  reached(geometry.columns, changed.x0, changed.x1, d.x0, d.x1);
  reached(geometry.rows, changed.y0, changed.y1, d.y0, d.y1);
  // A much reduced picture leaves some source pixels unread, so a change to those alone touches
  // nothing.
  if (d.empty()) return PixelRect{};
  d.x0 += geometry.area.x0;
  d.x1 += geometry.area.x0;
  d.y0 += geometry.area.y0;
  d.y1 += geometry.area.y0;
  return d;
}

void scale_picture(const ScaleGeometry& geometry, const uint8_t* picture, const uint32_t* colours,
                   PixelRect destination, uint32_t* out, size_t pitch) {
  // Keeps the table indices in range and leaves the black bars untouched.
  destination.x0 = std::max(destination.x0, geometry.area.x0);
  destination.y0 = std::max(destination.y0, geometry.area.y0);
  destination.x1 = std::min(destination.x1, geometry.area.x1);
  destination.y1 = std::min(destination.y1, geometry.area.y1);
  if (destination.empty()) return;
  const int u0 = destination.x0 - geometry.area.x0;
  const int u1 = destination.x1 - geometry.area.x0;
  const auto width = static_cast<size_t>(u1 - u0);
  const auto picture_width = static_cast<size_t>(geometry.picture_width);

  // Each picture row is scaled across once, into one of two rows of window
  // pixels; a window row is then one of them, or the two mixed.
  std::vector<uint32_t> across[2] = {std::vector<uint32_t>(width), std::vector<uint32_t>(width)};
  int across_row[2] = {-1, -1};
  auto scaled_row = [&](int row, int keep) -> const uint32_t* {
    for (int k = 0; k < 2; ++k) {
      if (across_row[k] == row) return across[k].data();
    }
    // Spares the buffer holding the other row of the pair, since the caller may still be reading
    // it or need it next. Moving down the picture, the lower row of one mix is thus reused as the
    // upper row of the next.
    const int k = across_row[0] == keep ? 1 : 0;
    const uint8_t* source = picture + static_cast<size_t>(row) * picture_width;
    uint32_t* to = across[k].data();
    for (size_t i = 0; i < width; ++i) {
      const AxisSample& c = geometry.columns[static_cast<size_t>(u0) + i];
      const uint32_t a = colours[source[c.first]];
      to[i] = c.weight == 0 ? a : mix_pixels(a, colours[source[c.second]], c.weight);
    }
    across_row[k] = row;
    return to;
  };

  for (int y = destination.y0; y < destination.y1; ++y) {
    const AxisSample& r = geometry.rows[static_cast<size_t>(y - geometry.area.y0)];
    // Addressed from the window's corner, while the tables count from the area's.
    uint32_t* to = out + static_cast<size_t>(y) * pitch + static_cast<size_t>(destination.x0);
    const uint32_t* top = scaled_row(r.first, r.second);
    if (r.weight == 0) {
      std::memcpy(to, top, width * sizeof(uint32_t));
      continue;
    }
    const uint32_t* bottom = scaled_row(r.second, r.first);
    for (size_t i = 0; i < width; ++i) to[i] = mix_pixels(top[i], bottom[i], r.weight);
  }
}

}  // namespace orvane
