/*
 * Prepares one Game in a fixed order, then plays runs on it until the player declines another.
 */
#include "flow/program.h"

#include "flow/calibration.h"
#include "flow/game.h"
#include "flow/run_cycle.h"
#include "flow/title.h"
#include "platform/pc/clock.h"
#include "platform/pc/display.h"
#include "platform/platform.h"
#include "scores/score_file.h"
#include "scores/score_table.h"

namespace orvane {

void run_program(Platform& pc) {
  Game game;
  load_title_outlines(game.title);
  // Must precede the title, whose pauses divide by loop_calibration, still 0 here.
  calibrate_loop_speed(pc, game);
  select_display_mode(pc, game);
  show_title_screen(pc, game);
  game.run.frame_period = 0.1f;
  make_sure_score_file_exists(pc);
  show_score_table(pc, game_id, false_flag);
  game.totals = PlayTotals{};
  seed_random(pc, double{clock_seconds(pc)});
  clear_screen(pc);
  // Game starts with this false; ask_new_run clears it again on N.
  game.keep_playing = true_flag;
  while (game.keep_playing) play_run(pc, game);
  show_closing_pages(pc);
}

}  // namespace orvane
