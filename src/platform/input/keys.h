#pragma once
// The keys of today's keyboard by their place, as the game names them, and
// the modifiers held with them. A key is where it sits (a US keyboard's
// names), not what the layout prints on it: the layout's letters come as
// text. Each device turns its own key codes into these at its edge (the
// window SDL's scancodes, the page the browser's KeyboardEvent.code names);
// the key map decides what each is to the PC.

#include <cstdint>

namespace orvane {

// Numbered as USB keyboards number their keys, so every key has one number
// that no device's order can change.
enum class Key : uint16_t {
  unknown = 0,
  a = 4,
  b,
  c,
  d,
  e,
  f,
  g,
  h,
  i,
  j,
  k,
  l,
  m,
  n,
  o,
  p,
  q,
  r,
  s,
  t,
  u,
  v,
  w,
  x,
  y,
  z,
  digit_1 = 30,
  digit_2,
  digit_3,
  digit_4,
  digit_5,
  digit_6,
  digit_7,
  digit_8,
  digit_9,
  digit_0,
  enter = 40,
  escape,
  backspace,
  tab,
  space,
  minus,
  equals,
  left_bracket,
  right_bracket,
  backslash,
  non_us_hash,
  semicolon,
  apostrophe,
  grave,
  comma,
  period,
  slash,
  caps_lock,
  f1 = 58,
  f2,
  f3,
  f4,
  f5,
  f6,
  f7,
  f8,
  f9,
  f10,
  f11,
  f12,
  print_screen = 70,
  scroll_lock,
  pause,
  ins,
  home,
  pg_up,
  del,
  end,
  pg_dn,
  right,
  left,
  down,
  up,
  num_lock = 83,
  pad_divide,
  pad_multiply,
  pad_minus,
  pad_plus,
  pad_enter,
  pad_1 = 89,
  pad_2,
  pad_3,
  pad_4,
  pad_5,
  pad_6,
  pad_7,
  pad_8,
  pad_9,
  pad_0,
  pad_period,
  non_us_backslash = 100,
  application,
  left_ctrl = 224,
  left_shift,
  left_alt,
  left_gui,
  right_ctrl,
  right_shift,
  right_alt,
  right_gui,
  mode = 257,  // AltGr where the desktop keeps it apart from the right Alt
};

// Past every key's number.
inline constexpr int key_count = 512;

// The modifiers held with a key, and the lock keys that are on.
namespace modifier {
inline constexpr uint16_t left_shift = 0x1, right_shift = 0x2, left_ctrl = 0x40, right_ctrl = 0x80,
                          left_alt = 0x100, right_alt = 0x200, left_gui = 0x400, right_gui = 0x800,
                          num_lock = 0x1000, caps_lock = 0x2000, mode = 0x4000;
inline constexpr uint16_t shift = left_shift | right_shift, ctrl = left_ctrl | right_ctrl,
                          alt = left_alt | right_alt;
}  // namespace modifier

}  // namespace orvane
