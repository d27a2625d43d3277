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
const KeypadKey* keypad_key(SDL_Scancode scancode) {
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
  switch (scancode) {
    case SDL_SCANCODE_KP_1:
      return &k1;
    case SDL_SCANCODE_KP_2:
      return &k2;
    case SDL_SCANCODE_KP_3:
      return &k3;
    case SDL_SCANCODE_KP_4:
      return &k4;
    case SDL_SCANCODE_KP_5:
      return &k5;
    case SDL_SCANCODE_KP_6:
      return &k6;
    case SDL_SCANCODE_KP_7:
      return &k7;
    case SDL_SCANCODE_KP_8:
      return &k8;
    case SDL_SCANCODE_KP_9:
      return &k9;
    case SDL_SCANCODE_KP_0:
      return &k0;
    case SDL_SCANCODE_KP_PERIOD:
      return &point;
    default:
      return nullptr;
  }
}

// The keys whose meaning does not depend on Num Lock or the layout.
KeyMeaning fixed_key(SDL_Scancode scancode, uint16_t modifiers) {
  switch (scancode) {
    case SDL_SCANCODE_ESCAPE:
      return pc_key(27, scan::escape);
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return pc_key(13, scan::enter);
    case SDL_SCANCODE_BACKSPACE:
      return pc_key(8, scan::backspace);
    // Shift+Tab is the PC's extended "back tab".
    case SDL_SCANCODE_TAB:
      return (modifiers & KMOD_SHIFT) ? extended(scan::tab) : pc_key(9, scan::tab);
    case SDL_SCANCODE_UP:
      return extended(scan::up);
    case SDL_SCANCODE_DOWN:
      return extended(scan::down);
    case SDL_SCANCODE_LEFT:
      return extended(scan::left);
    case SDL_SCANCODE_RIGHT:
      return extended(scan::right);
    case SDL_SCANCODE_HOME:
      return extended(scan::home);
    case SDL_SCANCODE_END:
      return extended(scan::end);
    case SDL_SCANCODE_PAGEUP:
      return extended(scan::pg_up);
    case SDL_SCANCODE_PAGEDOWN:
      return extended(scan::pg_dn);
    case SDL_SCANCODE_INSERT:
      return extended(scan::ins);
    case SDL_SCANCODE_DELETE:
      return extended(scan::del);
    case SDL_SCANCODE_F11:
      return extended(scan::f11);
    case SDL_SCANCODE_F12:
      return extended(scan::f12);
    case SDL_SCANCODE_KP_PLUS:
      return pc_key('+', scan::pad_plus);
    case SDL_SCANCODE_KP_MINUS:
      return pc_key('-', scan::pad_minus);
    case SDL_SCANCODE_KP_MULTIPLY:
      return pc_key('*', scan::pad_times);
    case SDL_SCANCODE_KP_DIVIDE:
      return pc_key('/', scan::pad_divide);
    default:
      break;
  }
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10) {
    return extended(static_cast<uint8_t>(scan::f1 + (scancode - SDL_SCANCODE_F1)));
  }
  return KeyMeaning{KeyAction::text, {}};
}

}  // namespace

bool is_modifier_or_lock(SDL_Scancode scancode) {
  switch (scancode) {
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_LGUI:
    case SDL_SCANCODE_RGUI:
    case SDL_SCANCODE_MODE:
    case SDL_SCANCODE_CAPSLOCK:
    case SDL_SCANCODE_NUMLOCKCLEAR:
    case SDL_SCANCODE_SCROLLLOCK:
    case SDL_SCANCODE_PAUSE:
    case SDL_SCANCODE_APPLICATION:
      return true;
    default:
      return false;
  }
}

KeyMeaning map_key(SDL_Keycode keycode, SDL_Scancode scancode, uint16_t modifiers) {
  // PrintScreen, which many desktops keep for their own pictures, and Ctrl+F5,
  // which none takes.
  if (scancode == SDL_SCANCODE_PRINTSCREEN ||
      (scancode == SDL_SCANCODE_F5 && (modifiers & KMOD_CTRL) != 0)) {
    return KeyMeaning{KeyAction::screenshot, {}};
  }
  const bool alt = (modifiers & KMOD_ALT) != 0;
  if (alt && (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER)) {
    return KeyMeaning{KeyAction::toggle_fullscreen, {}};
  }
  if (is_modifier_or_lock(scancode)) return nothing;
  // The PC's Alt combinations are keys this game never reads. The right Alt
  // is left alone: on many layouts it is AltGr, which types characters.
  if (modifiers & KMOD_LALT) return nothing;

  if (const KeypadKey* pad = keypad_key(scancode)) {
    // Shift turns Num Lock round for the keypad, as on the PC.
    const bool digits = ((modifiers & KMOD_NUM) != 0) != ((modifiers & KMOD_SHIFT) != 0);
    if (digits) return pc_key(static_cast<uint8_t>(pad->digit), pad->scan);
    return pad->cursor_scan != 0 ? extended(pad->cursor_scan) : nothing;
  }

  const KeyMeaning fixed = fixed_key(scancode, modifiers);
  if (fixed.action != KeyAction::text) return fixed;
  if (modifiers & KMOD_CTRL) {
    // Ctrl with a letter types its control code (Ctrl+A is 1); the desktop
    // gives no text for it.
    if (keycode >= SDLK_a && keycode <= SDLK_z) {
      const auto letter = static_cast<uint8_t>(keycode - SDLK_a);
      uint8_t letter_scan = 0;
      if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        letter_scan = scan::letters[scancode - SDL_SCANCODE_A];
      }
      return pc_key(static_cast<uint8_t>(letter + 1), letter_scan);
    }
    return nothing;
  }
  return fixed;
}

}  // namespace orvane
