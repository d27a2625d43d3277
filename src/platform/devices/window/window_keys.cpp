/*
 * Translates SDL's key codes and modifier bits into the game's own values, keeping no state
 * between calls beyond a lookup array. One constant table pairs scancodes with keys: window_keys()
 * exposes it as it is, and window_key() turns it into an array indexed by scancode on its first
 * call. Modifiers go through a second table, bit by bit, and layout letters are worked out by
 * arithmetic on the keycode.
 */
#include "platform/devices/window/window_keys.h"

#include <array>

namespace orvane {

namespace {

// Scancodes name positions on the keyboard, not what the layout prints there: the key right of Tab
// is SDL_SCANCODE_Q, and so Key::q, even on a French layout where it types an a. Row order does
// not matter, but a scancode listed twice would take its later row in window_key().
constexpr WindowKey window_key_table[] = {
    {SDL_SCANCODE_A, Key::a},
    {SDL_SCANCODE_B, Key::b},
    {SDL_SCANCODE_C, Key::c},
    {SDL_SCANCODE_D, Key::d},
    {SDL_SCANCODE_E, Key::e},
    {SDL_SCANCODE_F, Key::f},
    {SDL_SCANCODE_G, Key::g},
    {SDL_SCANCODE_H, Key::h},
    {SDL_SCANCODE_I, Key::i},
    {SDL_SCANCODE_J, Key::j},
    {SDL_SCANCODE_K, Key::k},
    {SDL_SCANCODE_L, Key::l},
    {SDL_SCANCODE_M, Key::m},
    {SDL_SCANCODE_N, Key::n},
    {SDL_SCANCODE_O, Key::o},
    {SDL_SCANCODE_P, Key::p},
    {SDL_SCANCODE_Q, Key::q},
    {SDL_SCANCODE_R, Key::r},
    {SDL_SCANCODE_S, Key::s},
    {SDL_SCANCODE_T, Key::t},
    {SDL_SCANCODE_U, Key::u},
    {SDL_SCANCODE_V, Key::v},
    {SDL_SCANCODE_W, Key::w},
    {SDL_SCANCODE_X, Key::x},
    {SDL_SCANCODE_Y, Key::y},
    {SDL_SCANCODE_Z, Key::z},
    {SDL_SCANCODE_1, Key::digit_1},
    {SDL_SCANCODE_2, Key::digit_2},
    {SDL_SCANCODE_3, Key::digit_3},
    {SDL_SCANCODE_4, Key::digit_4},
    {SDL_SCANCODE_5, Key::digit_5},
    {SDL_SCANCODE_6, Key::digit_6},
    {SDL_SCANCODE_7, Key::digit_7},
    {SDL_SCANCODE_8, Key::digit_8},
    {SDL_SCANCODE_9, Key::digit_9},
    {SDL_SCANCODE_0, Key::digit_0},
    {SDL_SCANCODE_RETURN, Key::enter},
    {SDL_SCANCODE_ESCAPE, Key::escape},
    {SDL_SCANCODE_BACKSPACE, Key::backspace},
    {SDL_SCANCODE_TAB, Key::tab},
    {SDL_SCANCODE_SPACE, Key::space},
    {SDL_SCANCODE_MINUS, Key::minus},
    {SDL_SCANCODE_EQUALS, Key::equals},
    {SDL_SCANCODE_LEFTBRACKET, Key::left_bracket},
    {SDL_SCANCODE_RIGHTBRACKET, Key::right_bracket},
    {SDL_SCANCODE_BACKSLASH, Key::backslash},
    {SDL_SCANCODE_SEMICOLON, Key::semicolon},
    {SDL_SCANCODE_APOSTROPHE, Key::apostrophe},
    {SDL_SCANCODE_GRAVE, Key::grave},
    {SDL_SCANCODE_COMMA, Key::comma},
    {SDL_SCANCODE_PERIOD, Key::period},
    {SDL_SCANCODE_SLASH, Key::slash},
    {SDL_SCANCODE_CAPSLOCK, Key::caps_lock},
    {SDL_SCANCODE_F1, Key::f1},
    {SDL_SCANCODE_F2, Key::f2},
    {SDL_SCANCODE_F3, Key::f3},
    {SDL_SCANCODE_F4, Key::f4},
    {SDL_SCANCODE_F5, Key::f5},
    {SDL_SCANCODE_F6, Key::f6},
    {SDL_SCANCODE_F7, Key::f7},
    {SDL_SCANCODE_F8, Key::f8},
    {SDL_SCANCODE_F9, Key::f9},
    {SDL_SCANCODE_F10, Key::f10},
    {SDL_SCANCODE_F11, Key::f11},
    {SDL_SCANCODE_F12, Key::f12},
    {SDL_SCANCODE_PRINTSCREEN, Key::print_screen},
    {SDL_SCANCODE_SCROLLLOCK, Key::scroll_lock},
    {SDL_SCANCODE_PAUSE, Key::pause},
    {SDL_SCANCODE_INSERT, Key::ins},
    {SDL_SCANCODE_HOME, Key::home},
    {SDL_SCANCODE_PAGEUP, Key::pg_up},
    {SDL_SCANCODE_DELETE, Key::del},
    {SDL_SCANCODE_END, Key::end},
    {SDL_SCANCODE_PAGEDOWN, Key::pg_dn},
    {SDL_SCANCODE_RIGHT, Key::right},
    {SDL_SCANCODE_LEFT, Key::left},
    {SDL_SCANCODE_DOWN, Key::down},
    {SDL_SCANCODE_UP, Key::up},
    {SDL_SCANCODE_NUMLOCKCLEAR, Key::num_lock},
    {SDL_SCANCODE_KP_DIVIDE, Key::pad_divide},
    {SDL_SCANCODE_KP_MULTIPLY, Key::pad_multiply},
    {SDL_SCANCODE_KP_MINUS, Key::pad_minus},
    {SDL_SCANCODE_KP_PLUS, Key::pad_plus},
    {SDL_SCANCODE_KP_ENTER, Key::pad_enter},
    {SDL_SCANCODE_KP_1, Key::pad_1},
    {SDL_SCANCODE_KP_2, Key::pad_2},
    {SDL_SCANCODE_KP_3, Key::pad_3},
    {SDL_SCANCODE_KP_4, Key::pad_4},
    {SDL_SCANCODE_KP_5, Key::pad_5},
    {SDL_SCANCODE_KP_6, Key::pad_6},
    {SDL_SCANCODE_KP_7, Key::pad_7},
    {SDL_SCANCODE_KP_8, Key::pad_8},
    {SDL_SCANCODE_KP_9, Key::pad_9},
    {SDL_SCANCODE_KP_0, Key::pad_0},
    {SDL_SCANCODE_KP_PERIOD, Key::pad_period},
    {SDL_SCANCODE_NONUSBACKSLASH, Key::non_us_backslash},
    {SDL_SCANCODE_APPLICATION, Key::application},
    {SDL_SCANCODE_LCTRL, Key::left_ctrl},
    {SDL_SCANCODE_LSHIFT, Key::left_shift},
    {SDL_SCANCODE_LALT, Key::left_alt},
    {SDL_SCANCODE_LGUI, Key::left_gui},
    {SDL_SCANCODE_RCTRL, Key::right_ctrl},
    {SDL_SCANCODE_RSHIFT, Key::right_shift},
    {SDL_SCANCODE_RALT, Key::right_alt},
    {SDL_SCANCODE_RGUI, Key::right_gui},
    // Keys the browser does not name apart: AltGr kept apart from the right
    // Alt, and the ISO keyboard's key beside Enter.
    {SDL_SCANCODE_MODE, Key::mode},
    {SDL_SCANCODE_NONUSHASH, Key::non_us_hash},
};

}  // namespace

// The span views the static table without copying it, so it stays valid for the whole run.
std::span<const WindowKey> window_keys() {
  return window_key_table;
}

Key window_key(SDL_Scancode scancode) {
  // Built once, on the first call; C++ makes the initialisation of a local static wait for other
  // threads.
  static const std::array<Key, SDL_NUM_SCANCODES> keys = [] {
    // The braces zero the array, so a scancode with no row gives the Key whose value is 0; that
    // has to be Key::unknown.
    std::array<Key, SDL_NUM_SCANCODES> by_scancode{};
    for (const WindowKey& k : window_key_table) by_scancode[k.scancode] = k.key;
    return by_scancode;
  }();
  // The range is tested before indexing, since the array has no check of its own:
  // SDL_NUM_SCANCODES - 1 is the last value looked up, and SDL_NUM_SCANCODES itself gives
  // Key::unknown.
  return scancode >= 0 && scancode < SDL_NUM_SCANCODES ? keys[scancode] : Key::unknown;
}

// Tests the bits independently, so keys held together add up: KMOD_LSHIFT | KMOD_NUM gives
// left_shift | num_lock. Bits without a pair are dropped, and no bits give 0.
uint16_t window_modifiers(uint16_t sdl_modifiers) {
  struct Pair {
    uint16_t sdl, game;
  };
  static constexpr Pair pairs[] = {
      {KMOD_LSHIFT, modifier::left_shift}, {KMOD_RSHIFT, modifier::right_shift},
      {KMOD_LCTRL, modifier::left_ctrl},   {KMOD_RCTRL, modifier::right_ctrl},
      {KMOD_LALT, modifier::left_alt},     {KMOD_RALT, modifier::right_alt},
      {KMOD_LGUI, modifier::left_gui},     {KMOD_RGUI, modifier::right_gui},
      {KMOD_NUM, modifier::num_lock},      {KMOD_CAPS, modifier::caps_lock},
      {KMOD_MODE, modifier::mode},
  };
  uint16_t game = 0;
  for (const Pair& p : pairs) {
    // The cast is there because | on two uint16_t values yields an int.
    if (sdl_modifiers & p.sdl) game = static_cast<uint16_t>(game | p.game);
  }
  return game;
}

// SDL's letter keycodes are the lowercase ASCII codes in a row, so SDLK_q, 113, is 16 past SDLK_a
// and gives 'q'. Other keycodes, accented letters and digits included, give the null character,
// not '0'.
char window_layout_letter(SDL_Keycode keycode) {
  return keycode >= SDLK_a && keycode <= SDLK_z ? static_cast<char>('a' + (keycode - SDLK_a)) : 0;
}

}  // namespace orvane
