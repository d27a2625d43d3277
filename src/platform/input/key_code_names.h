#pragma once
// The browser's names of the keys (KeyboardEvent.code, which names a key by
// its place, as a US keyboard labels it) as the game's keys. The page learns
// this table from the game as it starts (devices/page), so the page and the
// game cannot disagree about a key.

#include <span>
#include <string_view>

#include "platform/input/keys.h"

namespace orvane {

struct KeyCodeName {
  std::string_view code;
  Key key;
};

// Every key the page hands the game, by its KeyboardEvent.code.
std::span<const KeyCodeName> key_code_names();

// The key of a KeyboardEvent.code; Key::unknown for one the game does not know.
Key key_of_code_name(std::string_view code);

}  // namespace orvane
