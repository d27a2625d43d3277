#pragma once
// A game controller as the PC's keyboard: the d-pad and the left stick steer
// in the eight directions as the keypad's cursor keys do, the buttons answer
// the prompts. A name is typed on the keyboard: no button types a letter
// that a name would take but A's "Y" and B's "N"; X is Enter, so a player
// with only a controller ends the name prompt (with no name) and goes on.
//
//   d-pad, left stick   Right, PgUp, Up, Home, Left, End, Down, PgDn (the
//                       keypad's keys around 5, without Num Lock); the d-pad
//                       wins while it is held
//   Back, Start         Esc
//   A, B                "Y", "N"
//   X                   Enter
//   any other button    the keypad's 5 without Num Lock: a key for "press any
//                       key" that steers nothing and types nothing
//   Guide               nothing: the desktop's own
//
// The buttons and axes are numbered as SDL's game controller API numbers
// them (the window checks that they agree), so that the page of the
// browser, which has no SDL, maps its controllers through the same table.

#include <cstdint>
#include <optional>

#include "platform/pc/pc_keys.h"

namespace orvane {

namespace pad {
inline constexpr int a = 0, b = 1, x = 2, y = 3, back = 4, guide = 5, start = 6, left_stick = 7,
                     right_stick = 8, left_shoulder = 9, right_shoulder = 10, d_pad_up = 11,
                     d_pad_down = 12, d_pad_left = 13, d_pad_right = 14, misc1 = 15, touchpad = 20,
                     button_count = 21, no_button = -1;
inline constexpr int left_x = 0, left_y = 1, right_x = 2, right_y = 3, trigger_left = 4,
                     trigger_right = 5;
}  // namespace pad

// The left stick counts as centred within this much of its 32767 either way.
inline constexpr int stick_dead_zone = 8000;

// A direction as the keypad lays them out round its centre key: 0 none, then
// 1 right, 2 up and right, 3 up, 4 up and left, 5 left, 6 down and left,
// 7 down, 8 down and right (the steering's own order).
int pad_direction(bool up, bool down, bool left, bool right);
// The stick's direction, by the nearest of the eight; SDL's y grows downwards.
int stick_direction(int x, int y);
// The keypad's cursor key for a direction (1 to 8).
PcKey direction_key(int direction);
// The key a button presses, if any; the d-pad's buttons steer instead.
std::optional<PcKey> button_key(int button);

// The browser's Gamepad API, in its standard layout: the button of a button
// index (no_button for the triggers, which the controller API has as axes and
// which steer nothing, as in the window), and an axis's -1 to 1 as the
// controller API's -32768 to 32767.
int standard_gamepad_button(int index);
int16_t standard_gamepad_axis(double value);

// One controller's d-pad and left stick, and where they point.
class PadSteering {
 public:
  void button(int button, bool down);
  void axis(int axis, int16_t value);
  // The d-pad's direction while any of its buttons is held, else the stick's.
  int direction() const;

 private:
  bool up_ = false, down_ = false, left_ = false, right_ = false;
  int x_ = 0, y_ = 0;
};

}  // namespace orvane
