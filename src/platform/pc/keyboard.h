#pragma once
// Keyboard services: the reads with and without waiting, the line editor for
// typed names, and the pause that a key can end.

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

struct Platform;

// Never waits. "" when no key waits; one character for an ordinary key; two,
// a zero byte and the scan code, for an extended key.
std::string poll_key(Platform& pc);

// Waits for one key, not echoed, and consumes it whole: one character, or the
// two of an extended key, so no half key is left for the next read.
std::string wait_key(Platform& pc);

// Prints the prompt unchanged, then reads a line up to Enter, echoed, with
// Backspace editing and commas kept; ends the line on the screen. Returns the
// line cut or blank-padded to `width` characters.
std::string read_line(Platform& pc, std::string_view prompt, int16_t width = 30);

// Waits that many seconds in clock ticks (2 seconds are 36 ticks), or until a
// key is pressed; the key stays unread.
void pause_seconds(Platform& pc, int16_t seconds);

}  // namespace orvane
