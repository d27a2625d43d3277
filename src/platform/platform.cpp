#include "platform/platform.h"

#include <cmath>

#include "platform/clock.h"

namespace orvane {

Platform::Platform(Device& d) : device(d) {
  device.attach(*this);
  reset_screen(screen, 0);
  clock.start_tick = static_cast<int64_t>(std::floor(device.start_time_of_day() * kTicksPerSecond));
}

}  // namespace orvane
