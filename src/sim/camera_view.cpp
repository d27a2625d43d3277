/*
 * Draws the camera view as line boxes and strokes. erase_picture repaints the outlines of
 * previous_picture in colour 0, and draw_picture puts those of picture in the default colour;
 * update_flight keeps the two one frame apart, so erasing hits the lines drawn last.
 */
#include "sim/camera_view.h"

#include "platform/pc/display.h"

namespace orvane {

namespace {

void draw_outlines(Platform& pc, const TargetPicture& p, int16_t colour) {
  draw_line(pc, p.area_x1, p.area_y1, p.area_x2, p.area_y2, colour, LineKind::box);
  draw_line(pc, p.hit_x1, p.hit_y1, p.hit_x2, p.hit_y2, colour, LineKind::box);
}

}  // namespace

void draw_camera_frame(Platform& pc) {
  draw_line(pc, -1.0f, -1.0f, 1.0f, 1.0f, default_colour, LineKind::box);
}

void erase_picture(Platform& pc, const RunState& run) {
  draw_outlines(pc, run.previous_picture, 0);
}

void draw_picture(Platform& pc, const RunState& run) {
  draw_outlines(pc, run.picture, default_colour);
}

// Drawn after the outlines, so it stays whole where an erased outline crossed it.
void draw_cross_hair(Platform& pc) {
  draw_line(pc, -0.1f, 0.0f, 0.1f, 0.0f, default_colour, LineKind::line);
  draw_line(pc, 0.0f, -0.1f, 0.0f, 0.1f, default_colour, LineKind::line);
}

}  // namespace orvane
