#include "platform/window/controller_map.h"

#include <cstdlib>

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

std::optional<PcKey> button_key(SDL_GameControllerButton button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      return PcKey{'Y', scan::kLetters['Y' - 'A']};
    case SDL_CONTROLLER_BUTTON_B:
      return PcKey{'N', scan::kLetters['N' - 'A']};
    case SDL_CONTROLLER_BUTTON_BACK:
    case SDL_CONTROLLER_BUTTON_START:
      return PcKey{27, scan::kEscape};
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
    case SDL_CONTROLLER_BUTTON_GUIDE:
    case SDL_CONTROLLER_BUTTON_INVALID:
    case SDL_CONTROLLER_BUTTON_MAX:
      return std::nullopt;
    default:
      return PcKey{0, scan::kPadCentre};
  }
}

void PadSteering::button(SDL_GameControllerButton button, bool down) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      up_ = down;
      break;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      down_ = down;
      break;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      left_ = down;
      break;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      right_ = down;
      break;
    default:
      break;
  }
}

void PadSteering::axis(SDL_GameControllerAxis axis, int16_t value) {
  if (axis == SDL_CONTROLLER_AXIS_LEFTX) x_ = value;
  if (axis == SDL_CONTROLLER_AXIS_LEFTY) y_ = value;
}

int PadSteering::direction() const {
  if (up_ || down_ || left_ || right_) return pad_direction(up_, down_, left_, right_);
  return stick_direction(x_, y_);
}

}  // namespace orvane
