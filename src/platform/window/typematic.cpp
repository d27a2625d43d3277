/*
 * Repeats the key pressed last for as long as it is held, first after a delay and then at a steady
 * interval; releasing an older key changes nothing.
 */
#include "platform/window/typematic.h"

namespace orvane {

void Typematic::pressed(SDL_Scancode scancode, std::optional<PcKey> key, double time) {
  held_ = true;
  scancode_ = scancode;
  key_ = key;
  next_ = time + kRepeatDelay;
}

void Typematic::typed(PcKey key) {
  if (held_) key_ = key;
}

void Typematic::released(SDL_Scancode scancode) {
  if (held_ && scancode == scancode_) held_ = false;
}

std::optional<PcKey> Typematic::due(double now) {
  if (!held_ || !key_ || now < next_) return std::nullopt;
  // Counted from the due time, not from now, so late calls catch up.
  next_ += kRepeatInterval;
  return key_;
}

std::optional<double> Typematic::next_repeat() const {
  if (!held_ || !key_) return std::nullopt;
  return next_;
}

}  // namespace orvane
