#pragma once
// The state of one bomb run: the bomb, the target, the seeker's picture, the
// frame timing, the loop flags, the frame's steering code and the verdict.

#include <cstdint>
#include <string>

#include "platform/pc/numbers.h"

namespace orvane {

// The steering code of one frame: the eight directions counter-clockwise from
// the right, as the keys lie round the centre of a numeric keypad.
using SteerCommand = int16_t;
namespace steer {
inline constexpr SteerCommand none = 0;
inline constexpr SteerCommand right = 1;
inline constexpr SteerCommand up_right = 2;
inline constexpr SteerCommand up = 3;
inline constexpr SteerCommand up_left = 4;
inline constexpr SteerCommand left = 5;
inline constexpr SteerCommand down_left = 6;
inline constexpr SteerCommand down = 7;
inline constexpr SteerCommand down_right = 8;
inline constexpr SteerCommand escape = -1;
}  // namespace steer

// The velocity change one steering key makes in one frame, units per second.
inline constexpr float steer_step = 5;

// The view coordinates of the target area and the hit square in one frame;
// the first corner of each square has the smaller x and y.
struct TargetPicture {
  float area_x1 = 0, area_y1 = 0;
  float area_x2 = 0, area_y2 = 0;
  float hit_x1 = 0, hit_y1 = 0;
  float hit_x2 = 0, hit_y2 = 0;
};

struct RunState {
  float frame_period = 0;  // 0.1 s, set once at start-up
  float frame_clock = 0;   // clock time of the current frame slot
  TargetPicture picture;
  float drift_x = 0, drift_y = 0;
  Flag run_ended = false_flag;
  Flag escape_pressed = false_flag;
  float bomb_x = 0, bomb_y = 0;
  float height = 0;
  float area_x = 0, area_y = 0;
  float hit_offset_x = 0, hit_offset_y = 0;
  float area_size = 0;
  float hit_size = 0;
  float vel_z = 0;
  float vel_x = 0, vel_y = 0;
  int16_t countdown = 0;
  float run_start_clock = 0;
  int16_t elapsed_seconds = 0;
  std::string assessment;  // "HIT" or "MISS"; empty until the first impact
  float view_scale = 0;
  SteerCommand steer_command = steer::none;
  TargetPicture previous_picture;
};

}  // namespace orvane
