#pragma once
// The PC keyboard's own repeat: a held key repeats ten times a second after
// half a second. Only the key pressed last repeats; pressing any other key,
// or letting this one go, ends it. The desktop's repeat is not used, so the
// game gets the PC's rate whatever the desktop is set to.

#include <optional>

#include "platform/input/keys.h"
#include "platform/pc/pc_keys.h"

namespace orvane {

inline constexpr double repeat_delay = 0.5;     // seconds held before the first repeat
inline constexpr double repeat_interval = 0.1;  // seconds between repeats

// Which physical key is held: a keyboard's key (held_key), or a place on a
// game controller (pad_held_key).
using HeldKey = int;

inline HeldKey held_key(Key key) {
  return static_cast<HeldKey>(key);
}

// Where a controller's keys are held: past every keyboard key, two
// places a controller (its direction, its buttons).
inline HeldKey pad_held_key(int pad, bool direction) {
  return key_count + 2 * pad + (direction ? 0 : 1);
}

class Typematic {
 public:
  // A physical key went down at `time`; `key` is what it typed, if it is
  // known yet (a character arrives after its key press, see typed()).
  void pressed(HeldKey held, std::optional<PcKey> key, double time);
  // The character of the key pressed last arrived.
  void typed(PcKey key);
  void released(HeldKey held);
  // The window lost the keyboard: nothing is held any more.
  void release_all() { held_ = false; }

  // The next repeat due at or before `now`, if any; call until none is left.
  std::optional<PcKey> due(double now);
  // When the next repeat falls due, if a key repeats.
  std::optional<double> next_repeat() const;

 private:
  bool held_ = false;
  HeldKey held_key_ = held_key(Key::unknown);
  std::optional<PcKey> key_;
  double next_ = 0;
};

}  // namespace orvane
