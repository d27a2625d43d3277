#pragma once
// The display adapter's services: the modes, and with them the graphics in
// world coordinates (raster.h) and the text at a cursor (text_console.h),
// which draw on the same screen.

#include <cstdint>

#include "platform/pc/raster.h"
#include "platform/pc/text_console.h"

namespace orvane {

struct Platform;

inline constexpr int16_t no_such_mode = 5;  // the error code of a mode the adapter lacks

// Selects the mode and clears the screen. Returns 0, or no_such_mode.
int16_t set_display_mode(Platform& pc, int16_t mode);
// 80 columns in mode 1 switch to mode 2. Returns 0, or no_such_mode.
int16_t set_text_width(Platform& pc, int16_t columns);
// Graphics and text to colour 0; cursor to row 1, column 1.
void clear_screen(Platform& pc);

}  // namespace orvane
