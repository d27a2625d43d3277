#pragma once
// The display adapter's services: the modes, and with them the graphics in
// world coordinates (raster.h) and the text at a cursor (text_console.h),
// which draw on the same screen.

#include <cstdint>

#include "platform/pc/raster.h"
#include "platform/pc/text_console.h"

namespace orvane {

struct Platform;

inline constexpr int16_t kNoSuchMode = 5;  // the error code of a mode the adapter lacks

// Selects the mode and clears the screen. Returns 0, or kNoSuchMode.
int16_t set_display_mode(Platform& pc, int16_t mode);
// 80 columns in mode 1 switch to mode 2. Returns 0, or kNoSuchMode.
int16_t set_text_width(Platform& pc, int16_t columns);
// Graphics and text to colour 0; cursor to row 1, column 1.
void clear_screen(Platform& pc);

// The screen has changed in ways a device should show now (used by waits).
void present_picture(Platform& pc);

}  // namespace orvane
