#pragma once
// Helpers for the run's tests: the eight fields of a picture as one value, and
// the screen's colour at a point of the view.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/pc/display.h"
#include "platform/platform.h"
#include "sim/run_state.h"
#include "support/fake_device.h"

namespace orvane::testing {

inline std::array<float, 8> fields_of(const TargetPicture& p) {
  return {p.area_x1, p.area_y1, p.area_x2, p.area_y2, p.hit_x1, p.hit_y1, p.hit_x2, p.hit_y2};
}

// A platform on a fake device whose clock starts at `seconds` past midnight:
// the clock is anchored to the time of day when the platform is made.
struct FakePcAt {
  explicit FakePcAt(double seconds) : pc{with_time_of_day(device, seconds)} {}
  FakeDevice device;
  Platform pc;

 private:
  static FakeDevice& with_time_of_day(FakeDevice& d, double seconds) {
    d.time_of_day = seconds;
    return d;
  }
};

// Where a point of the view lands on the screen, found by plotting it on a
// scratch screen of the same mode and window, so the tests need not know the
// display's mapping.
class ViewPixels {
 public:
  explicit ViewPixels(int16_t mode = 9) {
    set_display_mode(scratch_.pc, mode);
    set_world_window(scratch_.pc, -1.9f, -1.5f, 1.9f, 1.1f);
  }

  size_t index_of(float x, float y) {
    clear_screen(scratch_.pc);
    plot_point(scratch_.pc, x, y, default_colour);
    const auto& pixels = scratch_.pc.screen.pixels;
    const auto it = std::find_if(pixels.begin(), pixels.end(), [](uint8_t p) { return p != 0; });
    return static_cast<size_t>(it - pixels.begin());
  }

  // The colour on `pc`'s screen at the view point (x, y).
  uint8_t colour_at(const Platform& pc, float x, float y) {
    return pc.screen.pixels.at(index_of(x, y));
  }
  bool lit(const Platform& pc, float x, float y) { return colour_at(pc, x, y) != 0; }

 private:
  FakePc scratch_;
};

}  // namespace orvane::testing
