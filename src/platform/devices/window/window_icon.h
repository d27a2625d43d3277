#pragma once
// The window's icon: the desktop's own (dist/orvane.png), built into the
// program so the window carries it wherever the program is run from.

#include <cstddef>

struct SDL_Window;

namespace orvane {

// The PNG file's bytes.
extern const unsigned char window_icon_png[];
extern const std::size_t window_icon_png_size;

// Gives the window the icon. False, leaving the window as it is, when the
// picture cannot be read.
bool set_window_icon(SDL_Window* window);

}  // namespace orvane
