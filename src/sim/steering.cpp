/*
 * Turns at most one key per call into the run's steering code. read_steering polls the key, and
 * steer_command_of_key chooses a table by the key's length, so both keypad states give the same
 * eight directions.
 */
#include "sim/steering.h"

#include <string>

#include "platform/pc/keyboard.h"
#include "platform/pc/numbers.h"
#include "platform/pc/pc_keys.h"

namespace orvane {

namespace {

// Num Lock off (or the separate cursor keys): the keypad's scan codes.
SteerCommand steer_command_of_scan(unsigned char scan) {
  switch (scan) {
    case scan::right:
      return steer::right;
    case scan::pg_up:
      return steer::up_right;
    case scan::up:
      return steer::up;
    case scan::home:
      return steer::up_left;
    case scan::left:
      return steer::left;
    case scan::end:
      return steer::down_left;
    case scan::down:
      return steer::down;
    case scan::pg_dn:
      return steer::down_right;
    default:
      return steer::none;
  }
}

// Num Lock on: the keypad's digits, which the main row's digits match.
SteerCommand steer_command_of_character(unsigned char code) {
  switch (code) {
    case ascii::escape:
      return steer::escape;
    case '6':
      return steer::right;
    case '9':
      return steer::up_right;
    case '8':
      return steer::up;
    case '7':
      return steer::up_left;
    case '4':
      return steer::left;
    case '1':
      return steer::down_left;
    case '2':
      return steer::down;
    case '3':
      return steer::down_right;
    default:
      return steer::none;
  }
}

}  // namespace

SteerCommand steer_command_of_key(std::string_view key) {
  // The code is in the second byte; the cast keeps values above 127 from turning negative where
  // char is signed.
  if (key.size() == 2) return steer_command_of_scan(static_cast<unsigned char>(key[1]));
  if (key.size() == 1) return steer_command_of_character(static_cast<unsigned char>(key[0]));
  // An empty key ends here, so steering is not held over from the frame before.
  return steer::none;
}

void read_steering(Platform& pc, RunState& run) {
  run.steer_command = steer::none;
  const std::string key = poll_key(pc);
  run.escape_pressed = false_flag;
  run.steer_command = steer_command_of_key(key);
  // steer_command keeps -1 on escape; steer_change gives no velocity change for it, leaving only
  // the drift.
  run.escape_pressed = to_flag(run.steer_command == steer::escape);
}

}  // namespace orvane
