#pragma once
// Graphics in world coordinates: lines, boxes, points and fills on the
// current mode's picture. A mode without graphics draws nothing.

#include <cstdint>

namespace orvane {

struct Platform;

inline constexpr int16_t default_colour = -1;

enum class LineKind : int16_t { line = 0, box = 1, filled_box = 2 };

// Maps the rectangle onto the whole screen, larger y at the top.
void set_world_window(Platform& pc, float x1, float y1, float x2, float y2);

// A line, a box outline or a filled box between two world points; the last
// point becomes (x2, y2). End points far outside the window are clipped.
void draw_line(Platform& pc, float x1, float y1, float x2, float y2, int16_t colour, LineKind kind);
void line_to(Platform& pc, float x, float y, int16_t colour);
void plot_point(Platform& pc, float x, float y, int16_t colour);
// Fills outwards from (x, y) up to pixels of the border colour.
void flood_fill(Platform& pc, float x, float y, int16_t fill_colour, int16_t border_colour);

}  // namespace orvane
