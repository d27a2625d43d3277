#pragma once
// One game controller played as the PC's keyboard, through the program's own
// repeat: the keys its buttons press, and the cursor key its d-pad or stick
// holds down. The window and the browser page hear their controllers each in
// their own way and play them both through this.

#include <deque>

#include "platform/input/controller_map.h"
#include "platform/input/typematic.h"
#include "platform/pc/pc_keys.h"

namespace orvane {

struct PadPlay {
  PadSteering steering;
  int direction = 0;    // where it steered when last looked at
  double moved_at = 0;  // when its d-pad or stick last moved
};

// A button of controller `pad` pressed (down) or let go at `time`.
void pad_button(PadPlay& play, int pad, int button, bool down, double time, Typematic& typematic,
                std::deque<PcKey>& keys);
// An axis of the controller moved.
void pad_axis(PadPlay& play, int axis, int16_t value, double time);
// Once every change that came together is heard (a diagonal pressed on the
// d-pad comes as two buttons, and is one key): a new direction is a new key
// press, repeating as a held cursor key.
void steer_pad(PadPlay& play, int pad, Typematic& typematic, std::deque<PcKey>& keys);
// The controller is gone: nothing it held repeats.
void pad_gone(int pad, Typematic& typematic);

}  // namespace orvane
