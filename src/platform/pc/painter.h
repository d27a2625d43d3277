#pragma once
// The one way the display's operations set pixels: each change is counted
// into the rectangle a device presents next.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/pc/screen.h"

namespace orvane {

// Sets pixels and remembers the rectangle it changed; done() hands that to
// the screen, so a device presents only what changed and an unchanged screen
// keeps its generation.
class Painter {
 public:
  explicit Painter(Screen& screen) : screen_(screen) {}
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;
  ~Painter() { done(); }

  // (x, y) must lie on the picture.
  void set(int x, int y, uint8_t colour) {
    uint8_t& p = screen_.pixels[static_cast<size_t>(y) * static_cast<size_t>(screen_.info.width) +
                                static_cast<size_t>(x)];
    if (p == colour) return;
    p = colour;
    include(PixelRect{x, y, x + 1, y + 1});
  }
  void include(const PixelRect& r) {
    if (changed_.empty()) {
      changed_ = r;
    } else {
      changed_ = PixelRect{std::min(changed_.x0, r.x0), std::min(changed_.y0, r.y0),
                           std::max(changed_.x1, r.x1), std::max(changed_.y1, r.y1)};
    }
  }
  void done() {
    if (changed_.empty()) return;
    PixelRect& dirty = screen_.dirty;
    if (dirty.empty()) {
      dirty = changed_;
    } else {
      dirty = PixelRect{std::min(dirty.x0, changed_.x0), std::min(dirty.y0, changed_.y0),
                        std::max(dirty.x1, changed_.x1), std::max(dirty.y1, changed_.y1)};
    }
    ++screen_.generation;
    changed_ = PixelRect{};
  }

 private:
  Screen& screen_;
  PixelRect changed_;
};

}  // namespace orvane
