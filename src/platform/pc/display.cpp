/*
 * Changes mode, width or contents through reset_screen, and only after the checks, so a refused
 * request leaves the screen as it was.
 */
#include "platform/pc/display.h"

#include "platform/pc/screen.h"
#include "platform/platform.h"

namespace orvane {

int16_t set_display_mode(Platform& pc, int16_t mode) {
  if (!is_mode_code(mode) || !pc.device.offers_mode(mode)) return no_such_mode;
  reset_screen(pc.screen, mode);
  return 0;
}

int16_t set_text_width(Platform& pc, int16_t columns) {
  const ModeInfo& info = pc.screen.info;
  // Asking for the current width succeeds without a reset, so the picture stays.
  if (columns == info.text_columns) return 0;
  if (columns == 80 && info.mode == 1) {
    if (!pc.device.offers_80_columns_in_mode_1()) return no_such_mode;
    reset_screen(pc.screen, 2);
    return 0;
  }
  return no_such_mode;
}

void clear_screen(Platform& pc) {
  reset_screen(pc.screen, pc.screen.info.mode);
}

}  // namespace orvane
