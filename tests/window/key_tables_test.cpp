// The page and the window name the keys each in their own codes: the page by
// KeyboardEvent.code, the window by SDL's scancodes. Both tables must give
// the game the same key, and so the same PC key, for every physical key. The
// pairs below are the keyboard's own, as USB numbers its keys: the browser's
// code names and SDL's scancodes are both defined by those numbers.

#include <SDL_keyboard.h>
#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "platform/devices/window/window_keys.h"
#include "platform/input/key_code_names.h"
#include "platform/input/key_map.h"

namespace orvane {
namespace {

// One physical key under both of its outside names. The code is a view of a string literal, so it
// stays valid for the whole run.
struct SameKey {
  std::string_view code;
  SDL_Scancode scancode;
};

// The reference both tables are held to. A key added to the page's or the window's table needs its
// row here as well, or the second test reports it as unknown; a row added only here fails too,
// because that test compares the sizes. Each name and each scancode must stand once, as the sets
// built from the rows would hide a repeat.
constexpr SameKey same_keys[] = {
    {"KeyA", SDL_SCANCODE_A},
    {"KeyB", SDL_SCANCODE_B},
    {"KeyC", SDL_SCANCODE_C},
    {"KeyD", SDL_SCANCODE_D},
    {"KeyE", SDL_SCANCODE_E},
    {"KeyF", SDL_SCANCODE_F},
    {"KeyG", SDL_SCANCODE_G},
    {"KeyH", SDL_SCANCODE_H},
    {"KeyI", SDL_SCANCODE_I},
    {"KeyJ", SDL_SCANCODE_J},
    {"KeyK", SDL_SCANCODE_K},
    {"KeyL", SDL_SCANCODE_L},
    {"KeyM", SDL_SCANCODE_M},
    {"KeyN", SDL_SCANCODE_N},
    {"KeyO", SDL_SCANCODE_O},
    {"KeyP", SDL_SCANCODE_P},
    {"KeyQ", SDL_SCANCODE_Q},
    {"KeyR", SDL_SCANCODE_R},
    {"KeyS", SDL_SCANCODE_S},
    {"KeyT", SDL_SCANCODE_T},
    {"KeyU", SDL_SCANCODE_U},
    {"KeyV", SDL_SCANCODE_V},
    {"KeyW", SDL_SCANCODE_W},
    {"KeyX", SDL_SCANCODE_X},
    {"KeyY", SDL_SCANCODE_Y},
    {"KeyZ", SDL_SCANCODE_Z},
    {"Digit1", SDL_SCANCODE_1},
    {"Digit2", SDL_SCANCODE_2},
    {"Digit3", SDL_SCANCODE_3},
    {"Digit4", SDL_SCANCODE_4},
    {"Digit5", SDL_SCANCODE_5},
    {"Digit6", SDL_SCANCODE_6},
    {"Digit7", SDL_SCANCODE_7},
    {"Digit8", SDL_SCANCODE_8},
    {"Digit9", SDL_SCANCODE_9},
    {"Digit0", SDL_SCANCODE_0},
    {"Enter", SDL_SCANCODE_RETURN},
    {"Escape", SDL_SCANCODE_ESCAPE},
    {"Backspace", SDL_SCANCODE_BACKSPACE},
    {"Tab", SDL_SCANCODE_TAB},
    {"Space", SDL_SCANCODE_SPACE},
    {"Minus", SDL_SCANCODE_MINUS},
    {"Equal", SDL_SCANCODE_EQUALS},
    {"BracketLeft", SDL_SCANCODE_LEFTBRACKET},
    {"BracketRight", SDL_SCANCODE_RIGHTBRACKET},
    {"Backslash", SDL_SCANCODE_BACKSLASH},
    {"Semicolon", SDL_SCANCODE_SEMICOLON},
    {"Quote", SDL_SCANCODE_APOSTROPHE},
    {"Backquote", SDL_SCANCODE_GRAVE},
    {"Comma", SDL_SCANCODE_COMMA},
    {"Period", SDL_SCANCODE_PERIOD},
    {"Slash", SDL_SCANCODE_SLASH},
    {"CapsLock", SDL_SCANCODE_CAPSLOCK},
    {"F1", SDL_SCANCODE_F1},
    {"F2", SDL_SCANCODE_F2},
    {"F3", SDL_SCANCODE_F3},
    {"F4", SDL_SCANCODE_F4},
    {"F5", SDL_SCANCODE_F5},
    {"F6", SDL_SCANCODE_F6},
    {"F7", SDL_SCANCODE_F7},
    {"F8", SDL_SCANCODE_F8},
    {"F9", SDL_SCANCODE_F9},
    {"F10", SDL_SCANCODE_F10},
    {"F11", SDL_SCANCODE_F11},
    {"F12", SDL_SCANCODE_F12},
    {"PrintScreen", SDL_SCANCODE_PRINTSCREEN},
    {"ScrollLock", SDL_SCANCODE_SCROLLLOCK},
    {"Pause", SDL_SCANCODE_PAUSE},
    {"Insert", SDL_SCANCODE_INSERT},
    {"Home", SDL_SCANCODE_HOME},
    {"PageUp", SDL_SCANCODE_PAGEUP},
    {"Delete", SDL_SCANCODE_DELETE},
    {"End", SDL_SCANCODE_END},
    {"PageDown", SDL_SCANCODE_PAGEDOWN},
    {"ArrowRight", SDL_SCANCODE_RIGHT},
    {"ArrowLeft", SDL_SCANCODE_LEFT},
    {"ArrowDown", SDL_SCANCODE_DOWN},
    {"ArrowUp", SDL_SCANCODE_UP},
    {"NumLock", SDL_SCANCODE_NUMLOCKCLEAR},
    {"NumpadDivide", SDL_SCANCODE_KP_DIVIDE},
    {"NumpadMultiply", SDL_SCANCODE_KP_MULTIPLY},
    {"NumpadSubtract", SDL_SCANCODE_KP_MINUS},
    {"NumpadAdd", SDL_SCANCODE_KP_PLUS},
    {"NumpadEnter", SDL_SCANCODE_KP_ENTER},
    {"Numpad1", SDL_SCANCODE_KP_1},
    {"Numpad2", SDL_SCANCODE_KP_2},
    {"Numpad3", SDL_SCANCODE_KP_3},
    {"Numpad4", SDL_SCANCODE_KP_4},
    {"Numpad5", SDL_SCANCODE_KP_5},
    {"Numpad6", SDL_SCANCODE_KP_6},
    {"Numpad7", SDL_SCANCODE_KP_7},
    {"Numpad8", SDL_SCANCODE_KP_8},
    {"Numpad9", SDL_SCANCODE_KP_9},
    {"Numpad0", SDL_SCANCODE_KP_0},
    {"NumpadDecimal", SDL_SCANCODE_KP_PERIOD},
    {"IntlBackslash", SDL_SCANCODE_NONUSBACKSLASH},
    {"ContextMenu", SDL_SCANCODE_APPLICATION},
    {"ControlLeft", SDL_SCANCODE_LCTRL},
    {"ShiftLeft", SDL_SCANCODE_LSHIFT},
    {"AltLeft", SDL_SCANCODE_LALT},
    {"MetaLeft", SDL_SCANCODE_LGUI},
    {"ControlRight", SDL_SCANCODE_RCTRL},
    {"ShiftRight", SDL_SCANCODE_RSHIFT},
    {"AltRight", SDL_SCANCODE_RALT},
    {"MetaRight", SDL_SCANCODE_RGUI},
};

// The keys SDL names that the browser does not name apart.
constexpr SDL_Scancode window_only[] = {SDL_SCANCODE_MODE, SDL_SCANCODE_NONUSHASH};

TEST(KeyTables, ThePageAndTheWindowGiveTheSamePcKeyForEveryKey) {
  // Every way the modifiers change a key: none, Num Lock, Shift, Ctrl, Alt.
  constexpr uint16_t held[] = {0,
                               modifier::num_lock,
                               modifier::left_shift,
                               modifier::left_ctrl,
                               modifier::left_alt,
                               modifier::num_lock | modifier::left_shift};
  for (const SameKey& k : same_keys) {
    // Adds the key's name to any failure inside this round of the loop, which would otherwise show
    // only numbers.
    SCOPED_TRACE(::testing::Message() << k.code);
    const Key page = key_of_code_name(k.code);
    const Key window = window_key(k.scancode);
    // Needed before the comparison: a key missing from both tables would be unknown on both sides
    // and pass as equal. Being an ASSERT, it ends the test at the first such key, so later rows go
    // unchecked until that one is mended.
    ASSERT_NE(page, Key::unknown);
    EXPECT_EQ(page, window);
    // The game's keys carry USB's numbers, as SDL's scancodes do.
    EXPECT_EQ(static_cast<int>(window), static_cast<int>(k.scancode));
    // These are the game's own modifier bits, so window_modifiers plays no part here; the key
    // map's test covers that step.
    for (const uint16_t modifiers : held) {
      // Both calls get the same modifiers and no layout letter, so only the key itself can make
      // the results differ.
      const KeyMeaning from_page = map_key(page, modifiers, 0);
      const KeyMeaning from_window = map_key(window, modifiers, 0);
      EXPECT_EQ(from_page.action, from_window.action) << "modifiers " << modifiers;
      // Code and scan are compared whatever the action is, so the two results must agree even
      // where no PC key is meant.
      EXPECT_EQ(from_page.key.code, from_window.key.code) << "modifiers " << modifiers;
      EXPECT_EQ(from_page.key.scan, from_window.key.scan) << "modifiers " << modifiers;
    }
  }
}

// Shows that each table holds exactly the expected keys, in three steps: every entry is a known
// key, no entry comes twice, and the number of entries equals the number of known keys. Together
// these leave no room for a missing key, which the first two alone would not notice.
TEST(KeyTables, EveryEntryOfEitherTableIsAKeyOfTheKeyboard) {
  std::set<std::string_view> codes;
  std::set<int> scancodes;
  for (const SameKey& k : same_keys) {
    codes.insert(k.code);
    scancodes.insert(k.scancode);
  }
  // These have no page name to pair with, so the test above leaves them out. They are added to the
  // scancodes only, which makes the window's expected count larger than the page's by their
  // number.
  for (const SDL_Scancode s : window_only) scancodes.insert(s);
  std::set<std::string_view> page_codes;
  for (const KeyCodeName& name : key_code_names()) {
    EXPECT_TRUE(codes.count(name.code)) << "the page's " << name.code;
    // insert gives false in its second member when the name is already there, which is how a
    // repeat shows.
    EXPECT_TRUE(page_codes.insert(name.code).second) << "the page names twice " << name.code;
  }
  // With strays and repeats ruled out, a smaller size here means that the page's table lacks a key
  // of the list.
  EXPECT_EQ(page_codes.size(), codes.size());
  std::set<int> window_scancodes;
  for (const WindowKey& k : window_keys()) {
    EXPECT_TRUE(scancodes.count(k.scancode)) << "the window's " << SDL_GetScancodeName(k.scancode);
    EXPECT_TRUE(window_scancodes.insert(k.scancode).second)
        << "the window names twice " << SDL_GetScancodeName(k.scancode);
  }
  EXPECT_EQ(window_scancodes.size(), scancodes.size());
  // A name or scancode outside the tables must give unknown, not a neighbouring key. F24 is a real
  // SDL scancode, but it is not in the lists above.
  EXPECT_EQ(key_of_code_name("NoSuchKey"), Key::unknown);
  EXPECT_EQ(window_key(SDL_SCANCODE_F24), Key::unknown);
}

}  // namespace
}  // namespace orvane
