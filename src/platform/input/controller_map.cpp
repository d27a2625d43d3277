#include "platform/input/controller_map.h"

#include <cmath>
#include <cstdlib>
#include <iterator>

namespace orvane {

namespace {

// Keys by direction, 1 to 8.
constexpr uint8_t kDirectionScans[9] = {0,          scan::kRight, scan::kPgUp,
                                        scan::kUp,  scan::kHome,  scan::kLeft,
                                        scan::kEnd, scan::kDown,  scan::kPgDn};

// 0 none, else 1 to 8 from the two axes' signs (dx right, dy up).
int direction_of(int dx, int dy) {
  constexpr int kByAxes[3][3] = {
      // dx -1, 0, +1
      {6, 7, 8},  // dy -1: down
      {5, 0, 1},  // dy 0
      {4, 3, 2},  // dy +1: up
  };
  return kByAxes[dy + 1][dx + 1];
}

}  // namespace

int pad_direction(bool up, bool down, bool left, bool right) {
  // Both ways at once cancel, as they would on the keypad's centre.
  return direction_of((right ? 1 : 0) - (left ? 1 : 0), (up ? 1 : 0) - (down ? 1 : 0));
}

int stick_direction(int x, int y) {
  const long ax = std::labs(x), ay = std::labs(y);
  if (ax * ax + ay * ay <= long{kStickDeadZone} * kStickDeadZone) return 0;
  // Eight sectors of 45 degrees: an axis counts when the stick is within
  // 67.5 degrees of it, tan(22.5 degrees) = 0.41421356.
  const int dx = ax * 100000 > ay * 41421 ? (x > 0 ? 1 : -1) : 0;
  const int dy = ay * 100000 > ax * 41421 ? (y > 0 ? -1 : 1) : 0;
  return direction_of(dx, dy);
}

PcKey direction_key(int direction) {
  if (direction < 1 || direction > 8) return PcKey{};
  return PcKey{0, kDirectionScans[direction]};
}

std::optional<PcKey> button_key(int button) {
  switch (button) {
    case pad::kA:
      return PcKey{'Y', scan::kLetters['Y' - 'A']};
    case pad::kB:
      return PcKey{'N', scan::kLetters['N' - 'A']};
    case pad::kX:
      return PcKey{13, scan::kEnter};
    case pad::kBack:
    case pad::kStart:
      return PcKey{27, scan::kEscape};
    case pad::kDPadUp:
    case pad::kDPadDown:
    case pad::kDPadLeft:
    case pad::kDPadRight:
    case pad::kGuide:
      return std::nullopt;
    default:
      if (button < 0 || button >= pad::kButtonCount) return std::nullopt;
      return PcKey{0, scan::kPadCentre};
  }
}

int standard_gamepad_button(int index) {
  constexpr int kStandard[] = {
      pad::kA,
      pad::kB,
      pad::kX,
      pad::kY,
      pad::kLeftShoulder,
      pad::kRightShoulder,
      pad::kNoButton,
      pad::kNoButton,
      pad::kBack,
      pad::kStart,
      pad::kLeftStick,
      pad::kRightStick,
      pad::kDPadUp,
      pad::kDPadDown,
      pad::kDPadLeft,
      pad::kDPadRight,
      pad::kGuide,
      pad::kTouchpad,
  };
  if (index < 0) return pad::kNoButton;
  // A pad's further buttons, past the standard ones, are buttons all the same.
  if (index >= static_cast<int>(std::size(kStandard))) return pad::kMisc1;
  return kStandard[index];
}

int16_t standard_gamepad_axis(double value) {
  if (std::isnan(value)) return 0;  // a pad that reports nonsense steers nothing
  if (value <= -1) return -32768;
  if (value >= 1) return 32767;
  return static_cast<int16_t>(std::nearbyint(value * 32767));
}

void PadSteering::button(int button, bool down) {
  switch (button) {
    case pad::kDPadUp:
      up_ = down;
      break;
    case pad::kDPadDown:
      down_ = down;
      break;
    case pad::kDPadLeft:
      left_ = down;
      break;
    case pad::kDPadRight:
      right_ = down;
      break;
    default:
      break;
  }
}

void PadSteering::axis(int axis, int16_t value) {
  if (axis == pad::kLeftX) x_ = value;
  if (axis == pad::kLeftY) y_ = value;
}

int PadSteering::direction() const {
  if (up_ || down_ || left_ || right_) return pad_direction(up_, down_, left_, right_);
  return stick_direction(x_, y_);
}

}  // namespace orvane
