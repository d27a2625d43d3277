/*
 * Tracks one held key at a time, so each new press replaces the one before.
 */
#include "platform/input/typematic.h"

namespace orvane {

void Typematic::pressed(HeldKey held, std::optional<PcKey> key, double time) {
  held_ = true;
  held_key_ = held;
  key_ = key;
  next_ = time + repeat_delay;
}

void Typematic::typed(PcKey key) {
  if (held_) key_ = key;
}

void Typematic::released(HeldKey held) {
  if (held_ && held == held_key_) held_ = false;
}

std::optional<PcKey> Typematic::due(double now) {
  if (!held_ || !key_ || now < next_) return std::nullopt;
  // Advances from the due time, not from `now`: pressed at 0 and asked at 0.75, successive calls
  // give three repeats.
  next_ += repeat_interval;
  return key_;
}

std::optional<double> Typematic::next_repeat() const {
  if (!held_ || !key_) return std::nullopt;
  return next_;
}

}  // namespace orvane
