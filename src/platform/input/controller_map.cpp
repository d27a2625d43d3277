#include "platform/input/controller_map.h"

#include <cmath>
#include <cstdlib>
#include <iterator>

namespace orvane {

namespace {

// Keys by direction, 1 to 8.
constexpr uint8_t direction_scans[9] = {0,         scan::right, scan::pg_up,
                                        scan::up,  scan::home,  scan::left,
                                        scan::end, scan::down,  scan::pg_dn};

// 0 none, else 1 to 8 from the two axes' signs (dx right, dy up).
int direction_of(int dx, int dy) {
  constexpr int by_axes[3][3] = {
      // dx -1, 0, +1
      {6, 7, 8},  // dy -1: down
      {5, 0, 1},  // dy 0
      {4, 3, 2},  // dy +1: up
  };
  return by_axes[dy + 1][dx + 1];
}

}  // namespace

int pad_direction(bool up, bool down, bool left, bool right) {
  // Both ways at once cancel, as they would on the keypad's centre.
  return direction_of((right ? 1 : 0) - (left ? 1 : 0), (up ? 1 : 0) - (down ? 1 : 0));
}

int stick_direction(int x, int y) {
  const long ax = std::labs(x), ay = std::labs(y);
  if (ax * ax + ay * ay <= long{stick_dead_zone} * stick_dead_zone) return 0;
  // Eight sectors of 45 degrees: an axis counts when the stick is within
  // 67.5 degrees of it, tan(22.5 degrees) = 0.41421356.
  const int dx = ax * 100000 > ay * 41421 ? (x > 0 ? 1 : -1) : 0;
  const int dy = ay * 100000 > ax * 41421 ? (y > 0 ? -1 : 1) : 0;
  return direction_of(dx, dy);
}

PcKey direction_key(int direction) {
  if (direction < 1 || direction > 8) return PcKey{};
  return PcKey{0, direction_scans[direction]};
}

std::optional<PcKey> button_key(int button) {
  switch (button) {
    case pad::a:
      return PcKey{'Y', scan::letters['Y' - 'A']};
    case pad::b:
      return PcKey{'N', scan::letters['N' - 'A']};
    case pad::x:
      return PcKey{ascii::enter, scan::enter};
    case pad::back:
    case pad::start:
      return PcKey{ascii::escape, scan::escape};
    case pad::d_pad_up:
    case pad::d_pad_down:
    case pad::d_pad_left:
    case pad::d_pad_right:
    case pad::guide:
      return std::nullopt;
    default:
      if (button < 0 || button >= pad::button_count) return std::nullopt;
      return PcKey{0, scan::pad_centre};
  }
}

int standard_gamepad_button(int index) {
  constexpr int standard[] = {
      pad::a,
      pad::b,
      pad::x,
      pad::y,
      pad::left_shoulder,
      pad::right_shoulder,
      pad::no_button,
      pad::no_button,
      pad::back,
      pad::start,
      pad::left_stick,
      pad::right_stick,
      pad::d_pad_up,
      pad::d_pad_down,
      pad::d_pad_left,
      pad::d_pad_right,
      pad::guide,
      pad::touchpad,
  };
  if (index < 0) return pad::no_button;
  // A pad's further buttons, past the standard ones, are buttons all the same.
  if (index >= static_cast<int>(std::size(standard))) return pad::misc1;
  return standard[index];
}

int16_t standard_gamepad_axis(double value) {
  if (std::isnan(value)) return 0;  // a pad that reports nonsense steers nothing
  if (value <= -1) return -32768;
  if (value >= 1) return 32767;
  return static_cast<int16_t>(std::nearbyint(value * 32767));
}

void PadSteering::button(int button, bool down) {
  switch (button) {
    case pad::d_pad_up:
      up_ = down;
      break;
    case pad::d_pad_down:
      down_ = down;
      break;
    case pad::d_pad_left:
      left_ = down;
      break;
    case pad::d_pad_right:
      right_ = down;
      break;
    default:
      break;
  }
}

void PadSteering::axis(int axis, int16_t value) {
  if (axis == pad::left_x) x_ = value;
  if (axis == pad::left_y) y_ = value;
}

int PadSteering::direction() const {
  if (up_ || down_ || left_ || right_) return pad_direction(up_, down_, left_, right_);
  return stick_direction(x_, y_);
}

}  // namespace orvane
