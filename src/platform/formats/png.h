#pragma once
// Pictures of the screen as PNG files: one PNG pixel per screen pixel, at the
// mode's own resolution, an indexed picture in the mode's palette.

#include <string>

#include "platform/pc/screen.h"

namespace orvane {

// Writes the picture; false, with the reason in `error`, when it cannot.
bool write_screen_png(const Screen& screen, const std::string& path, std::string& error);

}  // namespace orvane
