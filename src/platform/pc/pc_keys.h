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

// The scan codes of the PC's keyboard, by the key's place on it.
namespace scan {
inline constexpr uint8_t kEscape = 1, kBackspace = 14, kTab = 15, kEnter = 28, kSpace = 57;
inline constexpr uint8_t kF1 = 59;  // F1..F10 are 59..68
inline constexpr uint8_t kF11 = 133, kF12 = 134;
// The cursor keys, which are the keypad's keys without Num Lock.
inline constexpr uint8_t kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77;
inline constexpr uint8_t kEnd = 79, kDown = 80, kPgDn = 81, kIns = 82, kDel = 83;
// The keypad's own keys.
inline constexpr uint8_t kPadCentre = 76;  // 5, which has no cursor key
inline constexpr uint8_t kPadMinus = 74, kPadPlus = 78, kPadTimes = 55, kPadDivide = 53;
// The letter keys A..Z, by their place on the keyboard.
inline constexpr uint8_t kLetters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                         49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
}  // namespace scan

}  // namespace orvane
