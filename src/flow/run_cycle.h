#pragma once
// The cycle of runs: one run from set-up to the new-run prompt, its status
// line, and the closing pages.

#include "flow/game.h"

namespace orvane {
struct Platform;

void play_run(Platform& pc, Game& game);
void show_status_line(Platform& pc, const RunState& run);
void refresh_countdown(Platform& pc, RunState& run);
void ask_new_run(Platform& pc, Game& game);
[[noreturn]] void show_closing_pages(Platform& pc);

// percentage = destroyed / attacks x 100, the division carried out wider than
// 32 bits and only the result stored as a 32-bit real.
float percentage(int16_t destroyed, int16_t attacks);

}  // namespace orvane
