/*
 * Turns a controller's input into PC key presses: pad_button queues its key at once, while
 * directions are only recorded by pad_button and pad_axis until steer_pad compares them with the
 * last one and queues a cursor key on a change.
 */
#include "platform/input/pad_play.h"

#include <optional>

namespace orvane {

void pad_button(PadPlay& play, int pad, int button, bool down, double time, Typematic& typematic,
                std::deque<PcKey>& keys) {
  play.steering.button(button, down);
  const std::optional<PcKey> key = button_key(button);
  if (down && key) {
    keys.push_back(*key);
    // A button does not repeat, but ends the repeat of the key before, as
    // any key pressed on the PC does.
    typematic.pressed(pad_held_key(pad, false), std::nullopt, time);
  }
  play.moved_at = time;
}

void pad_axis(PadPlay& play, int axis, int16_t value, double time) {
  play.steering.axis(axis, value);
  play.moved_at = time;
}

void steer_pad(PadPlay& play, int pad, Typematic& typematic, std::deque<PcKey>& keys) {
  const int direction = play.steering.direction();
  if (direction == play.direction) return;
  play.direction = direction;
  if (direction == 0) {
    typematic.released(pad_held_key(pad, true));
  } else {
    const PcKey key = direction_key(direction);
    keys.push_back(key);
    // The delay counts from the last change heard, not from this call: with moved_at 2.0 the first
    // repeat falls due at 2.5.
    typematic.pressed(pad_held_key(pad, true), key, play.moved_at);
  }
}

void pad_gone(int pad, Typematic& typematic) {
  typematic.released(pad_held_key(pad, true));
  typematic.released(pad_held_key(pad, false));
}

}  // namespace orvane
