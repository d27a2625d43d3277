#include "sim/run_setup.h"

#include "platform/pc/clock.h"
#include "platform/pc/display.h"
#include "platform/pc/numbers.h"
#include "sim/camera_view.h"

namespace orvane {

void set_up_scenario(RunState& run, const ScenarioDraws& r) {
  run.picture = TargetPicture{};
  run.drift_x = r[0] * 0.6f - 0.3f;
  run.drift_y = r[1] * 0.6f - 0.3f;
  run.run_ended = false_flag;
  run.escape_pressed = false_flag;
  run.bomb_x = 0;
  run.bomb_y = 0;
  run.height = r[2] * 2000.0f + 9000.0f;
  // The corner lies within 0.8 of the view's centre, so the target starts in
  // the camera frame.
  run.area_x = (r[3] * 1.6f - 0.8f) * run.height;
  run.area_y = (r[4] * 1.6f - 0.8f) * run.height;
  run.hit_offset_x = r[5] * 70.0f + 10.0f;
  run.hit_offset_y = r[6] * 70.0f + 10.0f;
  run.area_size = 100;
  run.hit_size = 10;
  run.vel_z = -300;
  run.vel_x = 0;
  run.vel_y = 0;
  const float time_to_impact = -run.height / run.vel_z;
  const float shown_seconds = time_to_impact + 1.0f;
  run.countdown = to_int16(shown_seconds);
}

void set_up_run(Platform& pc, RunState& run, int16_t display_mode) {
  run.frame_clock = clock_seconds(pc);
  clear_screen(pc);
  set_display_mode(pc, display_mode);
  set_world_window(pc, -1.9f, -1.5f, 1.9f, 1.1f);
  draw_camera_frame(pc);
  ScenarioDraws r{};
  for (float& value : r) value = random_unit(pc);
  set_up_scenario(run, r);
  // Taken after the drawing, so frame time starts a little below zero.
  run.run_start_clock = clock_seconds(pc);
  run.elapsed_seconds = 0;
}

}  // namespace orvane
