#include "platform/pc/keyboard.h"

#include "platform/pc/clock.h"
#include "platform/pc/display.h"
#include "platform/pc/fixed_width.h"
#include "platform/platform.h"

namespace orvane {

namespace {

// The PC's line editor holds at most this many characters; more are refused.
constexpr size_t line_limit = 255;

std::string key_text(PcKey key) {
  if (key.code == 0) return std::string{'\0', static_cast<char>(key.scan)};
  return std::string(1, static_cast<char>(key.code));
}

// The next key, waiting for it as long as it takes.
PcKey next_key(Platform& pc) {
  pc.previous_poll_empty = false;
  collect_keys(pc);
  while (pc.keys.empty()) {
    wait_for_input(pc, WaitKind::key, -1);
    collect_keys(pc);
  }
  return pc.keys.pop();
}

// Takes back the last echoed character: the cursor steps back over it, from
// the start of a row onto the end of the row above.
void erase_last_character(Platform& pc) {
  const Screen& s = pc.screen;
  int row = s.cursor_row;
  int column = s.cursor_column - 1;
  if (column < 1) {
    if (row == 1) return;
    --row;
    column = s.info.text_columns;
  }
  move_cursor(pc, static_cast<int16_t>(row), static_cast<int16_t>(column));
  print_text(pc, " ", EndLine::no);
  move_cursor(pc, static_cast<int16_t>(row), static_cast<int16_t>(column));
}

}  // namespace

std::string poll_key(Platform& pc) {
  collect_keys(pc);
  // A loop that polls again and again while it neither reads the clock nor
  // draws waits for nothing but a key: let the device rest until one comes.
  if (pc.keys.empty() && pc.previous_poll_empty && !pc.clock_read_since_poll &&
      pc.screen.generation == pc.idle_generation) {
    wait_for_input(pc, WaitKind::idle, -1);
    collect_keys(pc);
  }
  if (!pc.keys.empty()) {
    pc.previous_poll_empty = false;
    return key_text(pc.keys.pop());
  }
  pc.previous_poll_empty = true;
  pc.idle_generation = pc.screen.generation;
  pc.clock_read_since_poll = false;
  return "";
}

std::string wait_key(Platform& pc) {
  return key_text(next_key(pc));
}

std::string read_line(Platform& pc, std::string_view prompt, int16_t width) {
  print_text(pc, prompt, EndLine::no);
  std::string line;
  pc.device.typing_line(true);
  for (;;) {
    const PcKey key = next_key(pc);
    if (key.code == 0) continue;  // cursor and function keys do not edit
    if (key.code == ascii::enter) break;
    if (key.code == ascii::backspace) {
      if (!line.empty()) {
        line.pop_back();
        erase_last_character(pc);
      }
    } else if (key.code == ascii::escape) {
      // ESC takes back the whole line typed so far.
      while (!line.empty()) {
        line.pop_back();
        erase_last_character(pc);
      }
    } else if (key.code >= 32 && key.code != 127 && line.size() < line_limit) {
      const char c = static_cast<char>(key.code);
      line.push_back(c);
      print_text(pc, std::string_view(&c, 1), EndLine::no);
    }
  }
  pc.device.typing_line(false);
  print_text(pc, "", EndLine::yes);
  return fixed_width(line, width);
}

void pause_seconds(Platform& pc, int16_t seconds) {
  pc.previous_poll_empty = false;
  collect_keys(pc);
  // Keys that were waiting before the pause do not end it; one pressed during it does.
  const uint64_t keys_before = pc.keys.arrivals();
  // 18.2 ticks a second, the part of a tick dropped: 2 seconds are 36 ticks.
  const int64_t ticks = int64_t{seconds} * 182 / 10;
  const int64_t end = current_tick(pc) + ticks;
  for (;;) {
    if (pc.keys.arrivals() != keys_before) return;
    if (current_tick(pc) >= end) return;
    wait_for_input(pc, WaitKind::idle, tick_time(pc, end));
    collect_keys(pc);
  }
}

}  // namespace orvane
