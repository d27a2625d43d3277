#include "sim/flight.h"

#include "platform/pc/clock.h"

namespace orvane {

namespace {

// The clock's day: 1573040 ticks of 65536 / 1193182 s, about 86399.85 s, not
// 86400; the reading after 86399.80 is 0.
inline constexpr double clock_day = ticks_per_day / ticks_per_second;
inline constexpr double half_clock_day = clock_day / 2;

struct SteerChange {
  float ax, ay;
};

// A diagonal changes both components by the full step; it is not normalised.
SteerChange steer_change(SteerCommand command) {
  const float k = steer_step;
  switch (command) {
    case steer::right:
      return {k, 0};
    case steer::up_right:
      return {k, k};
    case steer::up:
      return {0, k};
    case steer::up_left:
      return {-k, k};
    case steer::left:
      return {-k, 0};
    case steer::down_left:
      return {-k, -k};
    case steer::down:
      return {0, -k};
    case steer::down_right:
      return {k, -k};
    default:
      return {0, 0};
  }
}

}  // namespace

void update_flight(RunState& run) {
  const SteerChange key = steer_change(run.steer_command);
  // The key's change is subtracted: steering right moves the impact point
  // left on the ground, so the target is drawn further right.
  const float ax = run.drift_x - key.ax;
  const float ay = run.drift_y - key.ay;
  // A change per frame; frame_period does not scale it.
  run.vel_x = run.vel_x + ax;
  run.vel_y = run.vel_y + ay;
  run.bomb_x = run.vel_x * run.frame_period + run.bomb_x;
  run.bomb_y = run.vel_y * run.frame_period + run.bomb_y;
  run.height = run.vel_z * run.frame_period + run.height;
  if (run.height > 1) {
    run.view_scale = 1 / run.height;
  } else {
    run.view_scale = 1;
  }
  const float gy = run.vel_y / -run.vel_z;
  const float gx = run.vel_x / -run.vel_z;
  // Below the ground this goes back along the path to where it crossed it.
  const float ix = gx * run.height + run.bomb_x;
  const float iy = gy * run.height + run.bomb_y;
  const float dx = run.area_x - ix;
  const float dy = run.area_y - iy;
  run.previous_picture = run.picture;

  const float s = run.view_scale;
  TargetPicture& p = run.picture;
  p.area_x1 = s * dx;
  p.area_y1 = s * dy;
  const float area_side = run.area_size * s;
  p.area_x2 = p.area_x1 + area_side;
  p.area_y2 = p.area_y1 + area_side;
  p.hit_x1 = s * run.hit_offset_x + p.area_x1;
  p.hit_y1 = s * run.hit_offset_y + p.area_y1;
  const float hit_side = run.hit_size * s;
  p.hit_x2 = p.hit_x1 + hit_side;
  p.hit_y2 = p.hit_y1 + hit_side;
}

double clock_interval(float earlier, float later) {
  // Two floats' difference is exact in a double, so without midnight between
  // them this is the plain difference, to the bit.
  double interval = double{later} - double{earlier};
  if (interval < -half_clock_day) interval += clock_day;
  if (interval > half_clock_day) interval -= clock_day;
  return interval;
}

void wait_frame(Platform& pc, RunState& run) {
  // Past midnight the frame clock runs on beyond the day, and the readings,
  // fallen back to 0, are measured from it across the wrap.
  const float target = run.frame_clock + run.frame_period;
  const auto reached = [target](float reading) { return clock_interval(target, reading) >= 0; };
  while (!reached(clock_seconds_until(pc, reached))) {
  }
  // Exactly one period, whatever the reading: late frames are made up.
  run.frame_clock = target;
}

}  // namespace orvane
