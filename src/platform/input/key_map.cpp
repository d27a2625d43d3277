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
constexpr KeyMeaning kNothing{};

// One key of the numeric keypad: the digit it types with Num Lock on, and the
// extended key it is with Num Lock off (scan 0: none, as keypad 5).
struct KeypadKey {
  char digit;
  uint8_t scan;         // the key's own scan code, which the digit carries too
  uint8_t cursor_scan;  // the extended key without Num Lock
};

// The keypad's keys that Num Lock changes, or nullptr.
const KeypadKey* keypad_key(SDL_Scancode scancode) {
  static constexpr KeypadKey k1{'1', scan::kEnd, scan::kEnd};
  static constexpr KeypadKey k2{'2', scan::kDown, scan::kDown};
  static constexpr KeypadKey k3{'3', scan::kPgDn, scan::kPgDn};
  static constexpr KeypadKey k4{'4', scan::kLeft, scan::kLeft};
  static constexpr KeypadKey k5{'5', scan::kPadCentre, 0};
  static constexpr KeypadKey k6{'6', scan::kRight, scan::kRight};
  static constexpr KeypadKey k7{'7', scan::kHome, scan::kHome};
  static constexpr KeypadKey k8{'8', scan::kUp, scan::kUp};
  static constexpr KeypadKey k9{'9', scan::kPgUp, scan::kPgUp};
  static constexpr KeypadKey k0{'0', scan::kIns, scan::kIns};
  static constexpr KeypadKey kPoint{'.', scan::kDel, scan::kDel};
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
      return &kPoint;
    default:
      return nullptr;
  }
}

// The keys whose meaning does not depend on Num Lock or the layout.
KeyMeaning fixed_key(SDL_Scancode scancode, uint16_t modifiers) {
  switch (scancode) {
    case SDL_SCANCODE_ESCAPE:
      return pc_key(27, scan::kEscape);
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return pc_key(13, scan::kEnter);
    case SDL_SCANCODE_BACKSPACE:
      return pc_key(8, scan::kBackspace);
    // Shift+Tab is the PC's extended "back tab".
    case SDL_SCANCODE_TAB:
      return (modifiers & KMOD_SHIFT) ? extended(scan::kTab) : pc_key(9, scan::kTab);
    case SDL_SCANCODE_UP:
      return extended(scan::kUp);
    case SDL_SCANCODE_DOWN:
      return extended(scan::kDown);
    case SDL_SCANCODE_LEFT:
      return extended(scan::kLeft);
    case SDL_SCANCODE_RIGHT:
      return extended(scan::kRight);
    case SDL_SCANCODE_HOME:
      return extended(scan::kHome);
    case SDL_SCANCODE_END:
      return extended(scan::kEnd);
    case SDL_SCANCODE_PAGEUP:
      return extended(scan::kPgUp);
    case SDL_SCANCODE_PAGEDOWN:
      return extended(scan::kPgDn);
    case SDL_SCANCODE_INSERT:
      return extended(scan::kIns);
    case SDL_SCANCODE_DELETE:
      return extended(scan::kDel);
    case SDL_SCANCODE_F11:
      return extended(scan::kF11);
    case SDL_SCANCODE_F12:
      return extended(scan::kF12);
    case SDL_SCANCODE_KP_PLUS:
      return pc_key('+', scan::kPadPlus);
    case SDL_SCANCODE_KP_MINUS:
      return pc_key('-', scan::kPadMinus);
    case SDL_SCANCODE_KP_MULTIPLY:
      return pc_key('*', scan::kPadTimes);
    case SDL_SCANCODE_KP_DIVIDE:
      return pc_key('/', scan::kPadDivide);
    default:
      break;
  }
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10) {
    return extended(static_cast<uint8_t>(scan::kF1 + (scancode - SDL_SCANCODE_F1)));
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
  if (is_modifier_or_lock(scancode)) return kNothing;
  // The PC's Alt combinations are keys this game never reads. The right Alt
  // is left alone: on many layouts it is AltGr, which types characters.
  if (modifiers & KMOD_LALT) return kNothing;

  if (const KeypadKey* pad = keypad_key(scancode)) {
    // Shift turns Num Lock round for the keypad, as on the PC.
    const bool digits = ((modifiers & KMOD_NUM) != 0) != ((modifiers & KMOD_SHIFT) != 0);
    if (digits) return pc_key(static_cast<uint8_t>(pad->digit), pad->scan);
    return pad->cursor_scan != 0 ? extended(pad->cursor_scan) : kNothing;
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
        letter_scan = scan::kLetters[scancode - SDL_SCANCODE_A];
      }
      return pc_key(static_cast<uint8_t>(letter + 1), letter_scan);
    }
    return kNothing;
  }
  return fixed;
}

}  // namespace orvane
