#pragma once
// How a mode's picture fills the window: as on a PC monitor, every mode fills
// a 4:3 area, so 640 x 350 pixels are about 1.37 times as tall as wide,
// 640 x 200 2.4 times and 320 x 200 1.2 times. The picture is scaled crisply:
// first up by a whole factor with nearest pixels, then once, smoothly, to the
// area's size, so all rows come out equally thick. The area is centred, with
// black bars where the window is not 4:3.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/pc/screen.h"

namespace orvane {

// The largest 4:3 rectangle centred in a window of this size.
PixelRect picture_area(int window_width, int window_height);

// The whole factor of the nearest-pixel step: the least one that reaches the
// destination's size (at least 1).
int whole_factor(int source, int destination);

// Where one destination pixel of an axis takes its colour from: source pixels
// `first` and `second` of the whole-factor image mixed, `weight` 256ths of
// `second` (0: `first` alone, and then `second` == `first`).
struct AxisSample {
  int first = 0;
  int second = 0;
  uint32_t weight = 0;
};

// The samples of every destination pixel of an axis, `source` pixels shown
// on `destination` pixels.
std::vector<AxisSample> axis_samples(int source, int destination);

struct ScaleGeometry {
  int picture_width = 0, picture_height = 0;
  int window_width = 0, window_height = 0;
  PixelRect area;                   // in window pixels
  int factor_x = 1, factor_y = 1;   // the whole factors
  std::vector<AxisSample> columns;  // one per column of the area
  std::vector<AxisSample> rows;     // one per row of the area
};

ScaleGeometry scale_geometry(int picture_width, int picture_height, int window_width,
                             int window_height);

// The window pixels that read any picture pixel of `changed`: the smooth step
// mixes neighbours, so this reaches a pixel's width beyond it.
PixelRect destination_of(const ScaleGeometry& geometry, PixelRect changed);

// Draws the window pixels of `destination` (inside geometry.area) from the
// picture's palette indices. `colours` holds each index's colour as a 32-bit
// pixel with 8-bit channels in any order; `out` is the window's pixel at
// (0, 0), `pitch` pixels apart from row to row.
void scale_picture(const ScaleGeometry& geometry, const uint8_t* picture, const uint32_t* colours,
                   PixelRect destination, uint32_t* out, size_t pitch);

// Mixes two 32-bit pixels of 8-bit channels: `weight` 256ths of `b`.
inline uint32_t mix_pixels(uint32_t a, uint32_t b, uint32_t weight) {
  const uint32_t keep = 256 - weight;
  const uint32_t odd = (((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * weight) >> 8) & 0x00FF00FFu;
  const uint32_t even =
      (((a >> 8) & 0x00FF00FFu) * keep + ((b >> 8) & 0x00FF00FFu) * weight) & 0xFF00FF00u;
  return odd | even;
}

}  // namespace orvane
