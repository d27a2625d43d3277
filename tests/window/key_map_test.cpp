/*
 * Feeds key presses, written as SDL codes, through the window's conversions into map_key and
 * checks the action and PC key that come out. One parameterised test serves three tables: the main
 * keys, the keypad and the keys the window keeps for itself. Printable keys stop at the action
 * "text", because their characters arrive separately; the tests of pc_characters at the end cover
 * that second path, from UTF-8 to the PC's one-byte codes.
 */
#include "platform/input/key_map.h"

#include <SDL_keyboard.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/devices/window/window_keys.h"
#include "platform/pc/key_buffer.h"

namespace orvane {
namespace {

// One press and what it must give. The code and scan are compared only when the action is pc_key,
// so the zeros in rows with another action are fillers and prove nothing about the key returned.
struct KeyCase {
  const char* name;
  SDL_Keycode keycode;
  SDL_Scancode scancode;
  uint16_t modifiers;
  KeyAction action;
  uint8_t code;
  uint8_t scan;
  // GoogleTest finds this by argument-dependent lookup and uses it to describe a failed case;
  // without it the struct would be dumped as raw bytes. The unary plus turns the uint8_t fields
  // into ints, so that Esc prints as code=27 and not as a control character.
  friend void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << "name=" << ::testing::PrintToString(c.name) << " modifiers=" << c.modifiers
        << " code=" << +c.code << " scan=" << +c.scan;
  }
};

constexpr uint16_t kNum = KMOD_NUM;

class KeyMapTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyMapTable, GivesThePcKey) {
  // The scancode says which physical key it is, the keycode what the layout puts on it. Both are
  // needed: a key's place gives its scan code, but the letter for Ctrl comes from the layout.
  const KeyCase& c = GetParam();
  // Through the window's edge: SDL's codes as the game's keys.
  const KeyMeaning m = map_key(window_key(c.scancode), window_modifiers(c.modifiers),
                               window_layout_letter(c.keycode));
  EXPECT_EQ(m.action, c.action);
  // Text, none and the window's own actions carry no PC key to check.
  if (c.action == KeyAction::pc_key) {
    EXPECT_EQ(m.key.code, c.code);
    EXPECT_EQ(m.key.scan, c.scan);
  }
}

constexpr KeyAction kKey = KeyAction::pc_key;
constexpr KeyAction kText = KeyAction::text;
constexpr KeyAction none = KeyAction::none;

// Code 0 marks a key without a character, told apart by its scan code alone: Tab is 9 with scan
// 15, Shift+Tab 0 with the same scan 15. F1 to F10 run from 59 to 68, but F11 and F12 jump to 133
// and 134. Ctrl with a letter gives its place in the alphabet, so Z is 26. In CtrlAOnAzerty the
// layout's letter a gives code 1, while the physical Q key gives scan 16, not the 30 of a US A.
// Right Alt still types text where left Alt silences a letter.
INSTANTIATE_TEST_SUITE_P(
    MainKeys, KeyMapTable,
    ::testing::Values(
        KeyCase{"Esc", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, kKey, 27, 1},
        KeyCase{"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, 0, kKey, 13, 28},
        KeyCase{"Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0, kKey, 8, 14},
        KeyCase{"Tab", SDLK_TAB, SDL_SCANCODE_TAB, 0, kKey, 9, 15},
        KeyCase{"ShiftTabIsBackTab", SDLK_TAB, SDL_SCANCODE_TAB, KMOD_LSHIFT, kKey, 0, 15},
        KeyCase{"Up", SDLK_UP, SDL_SCANCODE_UP, 0, kKey, 0, scan::up},
        KeyCase{"Down", SDLK_DOWN, SDL_SCANCODE_DOWN, 0, kKey, 0, scan::down},
        KeyCase{"Left", SDLK_LEFT, SDL_SCANCODE_LEFT, 0, kKey, 0, scan::left},
        KeyCase{"Right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, 0, kKey, 0, scan::right},
        KeyCase{"Home", SDLK_HOME, SDL_SCANCODE_HOME, 0, kKey, 0, scan::home},
        KeyCase{"End", SDLK_END, SDL_SCANCODE_END, 0, kKey, 0, scan::end},
        KeyCase{"PgUp", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, 0, kKey, 0, scan::pg_up},
        KeyCase{"PgDn", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, 0, kKey, 0, scan::pg_dn},
        KeyCase{"Ins", SDLK_INSERT, SDL_SCANCODE_INSERT, 0, kKey, 0, scan::ins},
        KeyCase{"Del", SDLK_DELETE, SDL_SCANCODE_DELETE, 0, kKey, 0, scan::del},
        // The grey cursor keys do not care for Num Lock.
        KeyCase{"UpWithNumLock", SDLK_UP, SDL_SCANCODE_UP, kNum, kKey, 0, scan::up},
        KeyCase{"F1", SDLK_F1, SDL_SCANCODE_F1, 0, kKey, 0, 59},
        KeyCase{"F5", SDLK_F5, SDL_SCANCODE_F5, 0, kKey, 0, 63},
        KeyCase{"F10", SDLK_F10, SDL_SCANCODE_F10, 0, kKey, 0, 68},
        KeyCase{"F11", SDLK_F11, SDL_SCANCODE_F11, 0, kKey, 0, 133},
        KeyCase{"F12", SDLK_F12, SDL_SCANCODE_F12, 0, kKey, 0, 134},
        // Characters come from the desktop's text input, in its layout.
        KeyCase{"Letter", SDLK_a, SDL_SCANCODE_A, 0, kText, 0, 0},
        KeyCase{"ShiftedLetter", SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT, kText, 0, 0},
        KeyCase{"MainRowDigit", SDLK_8, SDL_SCANCODE_8, 0, kText, 0, 0},
        KeyCase{"MainRowDigitWithNumLock", SDLK_8, SDL_SCANCODE_8, kNum, kText, 0, 0},
        KeyCase{"Comma", SDLK_COMMA, SDL_SCANCODE_COMMA, 0, kText, 0, 0},
        KeyCase{"AltGrTypes", SDLK_q, SDL_SCANCODE_Q, KMOD_RALT, kText, 0, 0},
        KeyCase{"CtrlA", SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL, kKey, 1, 30},
        KeyCase{"CtrlZ", SDLK_z, SDL_SCANCODE_Z, KMOD_RCTRL, kKey, 26, 44},
        // On a French keyboard the A sits where the US Q does.
        KeyCase{"CtrlAOnAzerty", SDLK_a, SDL_SCANCODE_Q, KMOD_LCTRL, kKey, 1, 16},
        KeyCase{"CtrlDigitTypesNothing", SDLK_1, SDL_SCANCODE_1, KMOD_LCTRL, none, 0, 0},
        KeyCase{"AltLetterTypesNothing", SDLK_x, SDL_SCANCODE_X, KMOD_LALT, none, 0, 0},
        KeyCase{"AltUpTypesNothing", SDLK_UP, SDL_SCANCODE_UP, KMOD_LALT, none, 0, 0},
        KeyCase{"Shift", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, none, 0, 0},
        KeyCase{"Ctrl", SDLK_RCTRL, SDL_SCANCODE_RCTRL, 0, none, 0, 0},
        KeyCase{"NumLockKey", SDLK_NUMLOCKCLEAR, SDL_SCANCODE_NUMLOCKCLEAR, kNum, none, 0, 0},
        KeyCase{"CapsLock", SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, 0, none, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The scan code stays with the key and Num Lock decides only the character: Kp8 gives '8' with
// scan 72 when it is on, and code 0 with that scan when it is off. Shift reverses whichever state
// holds. The 5 has no cursor meaning, so without Num Lock it gives nothing. Enter matches the main
// Enter, 13 and 28, while the other operator keys have scan codes of their own. The names become
// part of the test names, so they must be unique within a table and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Keypad, KeyMapTable,
    ::testing::Values(
        KeyCase{"Kp8NumLock", SDLK_KP_8, SDL_SCANCODE_KP_8, kNum, kKey, '8', 72},
        KeyCase{"Kp8", SDLK_KP_8, SDL_SCANCODE_KP_8, 0, kKey, 0, scan::up},
        KeyCase{"Kp2", SDLK_KP_2, SDL_SCANCODE_KP_2, 0, kKey, 0, scan::down},
        KeyCase{"Kp4", SDLK_KP_4, SDL_SCANCODE_KP_4, 0, kKey, 0, scan::left},
        KeyCase{"Kp6", SDLK_KP_6, SDL_SCANCODE_KP_6, 0, kKey, 0, scan::right},
        KeyCase{"Kp7", SDLK_KP_7, SDL_SCANCODE_KP_7, 0, kKey, 0, scan::home},
        KeyCase{"Kp1", SDLK_KP_1, SDL_SCANCODE_KP_1, 0, kKey, 0, scan::end},
        KeyCase{"Kp9", SDLK_KP_9, SDL_SCANCODE_KP_9, 0, kKey, 0, scan::pg_up},
        KeyCase{"Kp3", SDLK_KP_3, SDL_SCANCODE_KP_3, 0, kKey, 0, scan::pg_dn},
        KeyCase{"Kp0", SDLK_KP_0, SDL_SCANCODE_KP_0, 0, kKey, 0, scan::ins},
        KeyCase{"KpPoint", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, 0, kKey, 0, scan::del},
        KeyCase{"Kp5IsNothing", SDLK_KP_5, SDL_SCANCODE_KP_5, 0, none, 0, 0},
        KeyCase{"Kp1NumLock", SDLK_KP_1, SDL_SCANCODE_KP_1, kNum, kKey, '1', 79},
        KeyCase{"Kp5NumLock", SDLK_KP_5, SDL_SCANCODE_KP_5, kNum, kKey, '5', 76},
        KeyCase{"Kp9NumLock", SDLK_KP_9, SDL_SCANCODE_KP_9, kNum, kKey, '9', 73},
        KeyCase{"Kp0NumLock", SDLK_KP_0, SDL_SCANCODE_KP_0, kNum, kKey, '0', 82},
        KeyCase{"KpPointNumLock", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, kNum, kKey, '.', 83},
        // Shift turns Num Lock round, as on the PC.
        KeyCase{"ShiftKp8NumLock", SDLK_KP_8, SDL_SCANCODE_KP_8, kNum | KMOD_LSHIFT, kKey, 0, 72},
        KeyCase{"ShiftKp8", SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_RSHIFT, kKey, '8', 72},
        KeyCase{"KpEnter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 0, kKey, 13, 28},
        KeyCase{"KpPlus", SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, 0, kKey, '+', 78},
        KeyCase{"KpMinusNumLock", SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, kNum, kKey, '-', 74},
        KeyCase{"KpTimes", SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, 0, kKey, '*', 55},
        KeyCase{"KpDivide", SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, 0, kKey, '/', 53}),
    [](const auto& info) { return std::string(info.param.name); });

// These presses are for the window, not the game, so no PC key is expected. Either Alt makes Enter
// toggle the full screen, though right Alt with a letter types text, and Num Lock must not get in
// the way on the keypad's Enter.
INSTANTIATE_TEST_SUITE_P(
    WindowKeys, KeyMapTable,
    ::testing::Values(KeyCase{"AltEnter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT,
                              KeyAction::toggle_fullscreen, 0, 0},
                      KeyCase{"RightAltEnter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_RALT,
                              KeyAction::toggle_fullscreen, 0, 0},
                      KeyCase{"AltKpEnter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_LALT | kNum,
                              KeyAction::toggle_fullscreen, 0, 0},
                      KeyCase{"PrintScreen", SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN, 0,
                              KeyAction::screenshot, 0, 0},
                      KeyCase{"ShiftPrintScreen", SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN,
                              KMOD_LSHIFT, KeyAction::screenshot, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PcCharacters, TakesPrintableAsciiAsItStands) {
  EXPECT_EQ(pc_characters("Az 9,\"~"), "Az 9,\"~");
}

// Two UTF-8 bytes become one byte of code page 437. For e acute, C3 A9 decodes to U+00E9, which
// that page holds at 82 hex; passing the bytes through would show two wrong characters.
TEST(PcCharacters, TurnsLettersOfOtherLanguagesIntoTheirPcCodes) {
  EXPECT_EQ(pc_characters("\xC3\xA9"), "\x82");              // e acute
  EXPECT_EQ(pc_characters("\xC3\x9F"), "\xE1");              // sharp s
  EXPECT_EQ(pc_characters("\xC3\x84\xC3\xB1"), "\x8E\xA4");  // A umlaut, n tilde
  EXPECT_EQ(pc_characters("\xC2\xA3"), "\x9C");              // pound sign
}

// What has no PC code is dropped without a substitute, and the characters around it are kept.
TEST(PcCharacters, LeavesOutWhatThePcCannotType) {
  EXPECT_EQ(pc_characters("\xE2\x82\xAC"), "");  // euro sign
  // The literal is split because a hex escape takes in every hex digit that follows: joined up,
  // \x80b would be read as one escape too large for a char.
  EXPECT_EQ(pc_characters("a\xF0\x9F\x98\x80"
                          "b"),
            "ab");                             // an emoji
  EXPECT_EQ(pc_characters("\x7F\x01"), "");    // control characters
  // 80 is a continuation byte with no lead before it, and C3 a lead byte with the text ending
  // after it. Neither may swallow the valid "a" or read past the end.
  EXPECT_EQ(pc_characters("a\x80\xC3"), "a");  // broken UTF-8
}

}  // namespace
}  // namespace orvane
