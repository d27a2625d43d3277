#pragma once
// The PC's keys as the game and the runner name them: a key as the keyboard
// delivers it, and the scan codes, named once for the window's key map, the
// runner's key script and the steering.

#include <cstdint>

namespace orvane {

// A key as the PC's keyboard delivers it: an ordinary key has its character
// code and scan code; an extended key (cursor keys, Home, End, PgUp, PgDn,
// Ins, Del, F1..F12) has character code 0 and its scan code.
struct PcKey {
  uint8_t code = 0;
  uint8_t scan = 0;
};

// The character codes of the control keys the program reads by their
// character: Esc ends a run or a replay, Enter and Backspace edit a line.
namespace ascii {
inline constexpr uint8_t backspace = 8, tab = 9, enter = 13, escape = 27;
}  // namespace ascii

// The scan codes of the PC's keyboard, by the key's place on it.
namespace scan {
inline constexpr uint8_t escape = 1, backspace = 14, tab = 15, enter = 28, space = 57;
inline constexpr uint8_t f1 = 59;  // F1..F10 are 59..68
inline constexpr uint8_t f11 = 133, f12 = 134;
// The cursor keys, which are the keypad's keys without Num Lock.
inline constexpr uint8_t home = 71, up = 72, pg_up = 73, left = 75, right = 77;
inline constexpr uint8_t end = 79, down = 80, pg_dn = 81, ins = 82, del = 83;
// The keypad's own keys.
inline constexpr uint8_t pad_centre = 76;  // 5, which has no cursor key
inline constexpr uint8_t pad_minus = 74, pad_plus = 78, pad_times = 55, pad_divide = 53;
// The letter keys A..Z, by their place on the keyboard.
inline constexpr uint8_t letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                        49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
}  // namespace scan

}  // namespace orvane
