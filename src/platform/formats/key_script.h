#pragma once
// The runner's key script: what the player does, and when. One command a line:
//   wait S         hold the commands after it until S seconds since start
//   key NAME...    press keys: a printable character, or Esc, Enter, Backspace,
//                  Tab, Space, Up, Down, Left, Right, Home, End, PgUp, PgDn,
//                  Ins, Del, F1..F12 (names in any case)
//   type TEXT      press every character after the one blank following `type`,
//                  blanks kept; the text is UTF-8, typed in the PC's code page
//                  437 as the window types it (a letter the PC lacks is left out)
//   snap FILE.png  write the picture now
//   text FILE      write the text grid now
// A line whose first word begins with "#" is a comment; in `wait` and `key`
// lines a word beginning with "#" starts a comment to the line's end (press
// "#" with `type #`). Blank lines are ignored; a CR before the line end is
// dropped.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/pc_keys.h"

namespace orvane {

// The latest time a script may name, in seconds: the longest a session's
// clock can run (far beyond any time limit). Later ones are refused.
inline constexpr double latest_script_seconds = 4503599627.0;  // 2^52 microseconds

struct ScriptCommand {
  enum class Kind { wait, keys, snap, text };
  Kind kind = Kind::wait;
  double seconds = 0;       // wait
  std::vector<PcKey> keys;  // keys: from `key` or `type`
  std::string path;         // snap, text
};

struct KeyScript {
  std::vector<ScriptCommand> commands;
};

struct ScriptParse {
  KeyScript script;
  std::string error;  // empty when the script is good: "line 3: ..." otherwise
  bool ok() const { return error.empty(); }
};

ScriptParse parse_key_script(std::string_view text);

// The key a script name stands for ("Up", "y", "F11"), if any.
std::optional<PcKey> key_by_name(std::string_view name);

}  // namespace orvane
