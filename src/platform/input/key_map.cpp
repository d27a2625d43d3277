#include "platform/input/key_map.h"

#include "platform/pc/code_page_437.h"
#include "platform/pc/pc_keys.h"

namespace orvane {

namespace {

constexpr KeyMeaning pc_key(uint8_t code, uint8_t scan) {
  return KeyMeaning{KeyAction::pc_key, PcKey{code, scan}};
}
constexpr KeyMeaning extended(uint8_t scan) {
  return pc_key(0, scan);
}
constexpr KeyMeaning nothing{};

// One key of the numeric keypad: the digit it types with Num Lock on, and the
// extended key it is with Num Lock off (scan 0: none, as keypad 5).
struct KeypadKey {
  char digit;
  uint8_t scan;         // the key's own scan code, which the digit carries too
  uint8_t cursor_scan;  // the extended key without Num Lock
};

// The keypad's keys that Num Lock changes, or nullptr.
const KeypadKey* keypad_key(Key key) {
  static constexpr KeypadKey k1{'1', scan::end, scan::end};
  static constexpr KeypadKey k2{'2', scan::down, scan::down};
  static constexpr KeypadKey k3{'3', scan::pg_dn, scan::pg_dn};
  static constexpr KeypadKey k4{'4', scan::left, scan::left};
  static constexpr KeypadKey k5{'5', scan::pad_centre, 0};
  static constexpr KeypadKey k6{'6', scan::right, scan::right};
  static constexpr KeypadKey k7{'7', scan::home, scan::home};
  static constexpr KeypadKey k8{'8', scan::up, scan::up};
  static constexpr KeypadKey k9{'9', scan::pg_up, scan::pg_up};
  static constexpr KeypadKey k0{'0', scan::ins, scan::ins};
  static constexpr KeypadKey point{'.', scan::del, scan::del};
  switch (key) {
    case Key::pad_1:
      return &k1;
    case Key::pad_2:
      return &k2;
    case Key::pad_3:
      return &k3;
    case Key::pad_4:
      return &k4;
    case Key::pad_5:
      return &k5;
    case Key::pad_6:
      return &k6;
    case Key::pad_7:
      return &k7;
    case Key::pad_8:
      return &k8;
    case Key::pad_9:
      return &k9;
    case Key::pad_0:
      return &k0;
    case Key::pad_period:
      return &point;
    default:
      return nullptr;
  }
}

// The keys whose meaning does not depend on Num Lock or the layout.
KeyMeaning fixed_key(Key key, uint16_t modifiers) {
  switch (key) {
    case Key::escape:
      return pc_key(ascii::escape, scan::escape);
    case Key::enter:
    case Key::pad_enter:
      return pc_key(ascii::enter, scan::enter);
    case Key::backspace:
      return pc_key(ascii::backspace, scan::backspace);
    // Shift+Tab is the PC's extended "back tab".
    case Key::tab:
      return (modifiers & modifier::shift) ? extended(scan::tab) : pc_key(ascii::tab, scan::tab);
    case Key::up:
      return extended(scan::up);
    case Key::down:
      return extended(scan::down);
    case Key::left:
      return extended(scan::left);
    case Key::right:
      return extended(scan::right);
    case Key::home:
      return extended(scan::home);
    case Key::end:
      return extended(scan::end);
    case Key::pg_up:
      return extended(scan::pg_up);
    case Key::pg_dn:
      return extended(scan::pg_dn);
    case Key::ins:
      return extended(scan::ins);
    case Key::del:
      return extended(scan::del);
    case Key::f11:
      return extended(scan::f11);
    case Key::f12:
      return extended(scan::f12);
    case Key::pad_plus:
      return pc_key('+', scan::pad_plus);
    case Key::pad_minus:
      return pc_key('-', scan::pad_minus);
    case Key::pad_multiply:
      return pc_key('*', scan::pad_times);
    case Key::pad_divide:
      return pc_key('/', scan::pad_divide);
    default:
      break;
  }
  if (key >= Key::f1 && key <= Key::f10) {
    return extended(
        static_cast<uint8_t>(scan::f1 + (static_cast<int>(key) - static_cast<int>(Key::f1))));
  }
  return KeyMeaning{KeyAction::text, {}};
}

}  // namespace

bool is_modifier_or_lock(Key key) {
  switch (key) {
    case Key::left_shift:
    case Key::right_shift:
    case Key::left_ctrl:
    case Key::right_ctrl:
    case Key::left_alt:
    case Key::right_alt:
    case Key::left_gui:
    case Key::right_gui:
    case Key::mode:
    case Key::caps_lock:
    case Key::num_lock:
    case Key::scroll_lock:
    case Key::pause:
    case Key::application:
      return true;
    default:
      return false;
  }
}

KeyMeaning map_key(Key key, uint16_t modifiers, char layout_letter) {
  // PrintScreen, which many desktops keep for their own pictures, and Ctrl+F5,
  // which none takes.
  if (key == Key::print_screen || (key == Key::f5 && (modifiers & modifier::ctrl) != 0)) {
    return KeyMeaning{KeyAction::screenshot, {}};
  }
  const bool alt = (modifiers & modifier::alt) != 0;
  if (alt && (key == Key::enter || key == Key::pad_enter)) {
    return KeyMeaning{KeyAction::toggle_fullscreen, {}};
  }
  if (is_modifier_or_lock(key)) return nothing;
  // The PC's Alt combinations are keys this game never reads. The right Alt
  // is left alone: on many layouts it is AltGr, which types characters.
  if (modifiers & modifier::left_alt) return nothing;

  if (const KeypadKey* pad = keypad_key(key)) {
    // Shift turns Num Lock round for the keypad, as on the PC.
    const bool digits =
        ((modifiers & modifier::num_lock) != 0) != ((modifiers & modifier::shift) != 0);
    if (digits) return pc_key(static_cast<uint8_t>(pad->digit), pad->scan);
    return pad->cursor_scan != 0 ? extended(pad->cursor_scan) : nothing;
  }

  const KeyMeaning fixed = fixed_key(key, modifiers);
  if (fixed.action != KeyAction::text) return fixed;
  if (modifiers & modifier::ctrl) {
    // Ctrl with a letter types its control code (Ctrl+A is 1); the desktop
    // gives no text for it.
    if (layout_letter >= 'a' && layout_letter <= 'z') {
      const auto letter = static_cast<uint8_t>(layout_letter - 'a');
      uint8_t letter_scan = 0;
      if (key >= Key::a && key <= Key::z) {
        letter_scan = scan::letters[static_cast<int>(key) - static_cast<int>(Key::a)];
      }
      return pc_key(static_cast<uint8_t>(letter + 1), letter_scan);
    }
    return nothing;
  }
  return fixed;
}

}  // namespace orvane
