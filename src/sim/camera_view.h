/*
 * Declares the drawing steps of the camera view; each frame's erasing precedes its drawing.
 */
#pragma once
#include "sim/run_state.h"

namespace orvane {
struct Platform;

void draw_camera_frame(Platform& pc);
void erase_picture(Platform& pc, const RunState& run);
void draw_picture(Platform& pc, const RunState& run);
void draw_cross_hair(Platform& pc);
}  // namespace orvane
