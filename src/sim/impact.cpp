#include "sim/impact.h"

#include "platform/pc/display.h"

namespace orvane {

const char* impact_verdict(const TargetPicture& picture, float view_scale, float hit_size) {
  // At impact the picture is in ground units from the impact point, so the
  // point lies in the hit square when its first corner is within one side
  // below and left of it. The far corner is not consulted.
  const float q = view_scale * hit_size;
  if (picture.hit_x1 < -q) return "MISS";
  if (picture.hit_x1 > 0) return "MISS";
  if (picture.hit_y1 < -q) return "MISS";
  if (picture.hit_y1 > 0) return "MISS";
  return "HIT";
}

void assess_impact(Platform& pc, RunState& run) {
  draw_line(pc, -1.0f, -1.0f, 1.0f, 1.0f, default_colour, LineKind::filled_box);
  run.assessment = impact_verdict(run.picture, run.view_scale, run.hit_size);
}

}  // namespace orvane
