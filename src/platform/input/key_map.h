#pragma once
// The desktop's keyboard as the PC's: which key press the game sees for each
// key of today's keyboard. Characters come from the desktop's text input, so
// they follow its layout; the keys without a character (cursor and paging
// keys, function keys, the keypad) are decided here from the physical key.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/input/keys.h"
#include "platform/pc/code_page_437.h"
#include "platform/pc/pc_keys.h"

namespace orvane {

enum class KeyAction {
  none,    // no PC key: modifiers, lock keys, keypad 5 without Num Lock, Alt combinations
  pc_key,  // the key `key`
  text,    // the character arrives as text input; the key itself gives nothing
  toggle_fullscreen,  // Alt+Enter: the window's, never the game's
  screenshot,         // PrintScreen or Ctrl+F5: the window's, never the game's
};

struct KeyMeaning {
  KeyAction action = KeyAction::none;
  PcKey key{};
};

// The meaning of a key press: the key, the modifiers held (modifier::*), Num
// Lock among them, and the letter 'a' to 'z' the layout puts on the key, if
// any (Ctrl with a letter types its control code, wherever the layout has it).
KeyMeaning map_key(Key key, uint16_t modifiers, char layout_letter);

// Shift, Ctrl, Alt, AltGr, the logo keys, the lock keys: held or pressed for
// another key's sake.
bool is_modifier_or_lock(Key key);

}  // namespace orvane
