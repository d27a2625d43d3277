#pragma once
// The picture drawn into the window's pixels: scaled crisply to its 4:3
// area, in the mode's colours, only the changed rectangle unless the whole
// window needs drawing.

#include <cstdint>
#include <vector>

#include "platform/devices/window/picture_scaling.h"
#include "platform/pc/screen.h"

struct SDL_Window;
struct SDL_Surface;

namespace orvane {

class WindowPresenter {
 public:
  explicit WindowPresenter(SDL_Window* window) : window_(window) {}
  ~WindowPresenter();
  WindowPresenter(const WindowPresenter&) = delete;
  WindowPresenter& operator=(const WindowPresenter&) = delete;

  // Draws the picture's changed rectangle, or the whole window when `whole`
  // or when the window or the picture changed size. False when the window
  // had no pixels to draw into, so the changes are still to be shown.
  bool present(const Screen& picture, bool whole);

  // How many times the picture went to the window.
  uint64_t presents() const { return presents_; }

 private:
  SDL_Window* window_;
  ScaleGeometry geometry_;
  int16_t geometry_mode_ = -1;
  bool redraw_ = true;             // the geometry changed since the whole window was last drawn
  std::vector<uint32_t> colours_;  // the mode's palette in the window's pixel format
  uint32_t colours_format_ = 0;
  int16_t colours_mode_ = -1;
  SDL_Surface* shadow_ = nullptr;  // where a window of another pixel size is drawn first
  uint64_t presents_ = 0;
};

}  // namespace orvane
