#include "flow/run_cycle.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc/display.h"
#include "platform/pc/key_buffer.h"
#include "platform/pc/keyboard.h"
#include "support/fake_device.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

std::string row_text(const Platform& pc, int row) {
  std::string s;
  for (int c = 1; c <= pc.screen.info.text_columns; ++c) s.push_back(pc.screen.text_at(row, c));
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

TEST(Percentage, IsTheWideQuotientStoredAs32Bits) {
  EXPECT_EQ(percentage(1, 3), 33.333332f);
  EXPECT_EQ(percentage(1, 1), 100.0f);
  EXPECT_EQ(percentage(0, 5), 0.0f);
  EXPECT_EQ(percentage(2, 3), 66.666664f);
  // The wider intermediate matters: 32-bit steps would give a different last bit.
  EXPECT_EQ(percentage(1, 7), static_cast<float>(1.0 / 7.0 * 100.0));
}

TEST(Countdown, FollowsFrameTimeOneSecondAtATime) {
  testing::FakePc f;
  set_display_mode(f.pc, 9);
  RunState run;
  run.countdown = 34;
  run.run_start_clock = 43200.5f;
  run.frame_clock = 43200.45f;  // taken at the start of set-up, a little earlier
  run.elapsed_seconds = 0;

  show_status_line(f.pc, run);
  EXPECT_EQ(row_text(f.pc, 22), "  Impact in Sec. at  T - 33");
  EXPECT_EQ(row_text(f.pc, 23), "  Press ESC to stop present run");

  std::vector<std::pair<int, std::string>> shown;  // frame, columns 26-27
  for (int frame = 1; frame <= 30; ++frame) {
    run.frame_clock = run.frame_clock + 0.1f;
    const int16_t before = run.countdown;
    refresh_countdown(f.pc, run);
    if (run.countdown != before) {
      shown.emplace_back(frame, row_text(f.pc, 22).substr(25, 2));
    }
  }
  // The first reprint shows the number the status line showed; then one less
  // every ten frames.
  EXPECT_THAT(shown, ::testing::ElementsAre(std::pair<int, std::string>{6, "33"},
                                            std::pair<int, std::string>{16, "32"},
                                            std::pair<int, std::string>{26, "31"}));
  EXPECT_EQ(row_text(f.pc, 22), "  Impact in Sec. at  T - 31");
}

// The verdict of the run before stays in the record while a run is abandoned;
// the abandoned run counts as an attack, never as that hit again.
TEST(EndOfRun, AnAbandonedRunAfterAHitCountsAnAttackButNoHit) {
  testing::FakePc f;
  set_display_mode(f.pc, 9);
  Game game;
  game.display_mode = 9;
  game.run.assessment = "HIT";
  game.totals = PlayTotals{1, 1, 100};
  f.device.type("\x1by");  // ESC in the first frame, then fly again
  play_run(f.pc, game);
  EXPECT_EQ(game.totals.attacks, 2);
  EXPECT_EQ(game.totals.destroyed, 1);
  EXPECT_EQ(game.totals.percentage, 50.0f);
}

TEST(NewRunPrompt, OnlyTheFourLettersAnswer) {
  testing::FakePc f;
  set_display_mode(f.pc, 9);
  f.device.type("\x1b\r x5");  // ESC, Enter, a blank, x, 5
  f.device.extended(scan::up);
  f.device.type("yN");
  print_text(f.pc, "the report", EndLine::yes);
  Game game;
  game.keep_playing = true_flag;
  ask_new_run(f.pc, game);
  EXPECT_EQ(game.keep_playing, true_flag);
  EXPECT_EQ(row_text(f.pc, 1), "");  // "y" clears the screen
  EXPECT_EQ(poll_key(f.pc), "N");    // and leaves the next key waiting
}

TEST(NewRunPrompt, NoWithABlankNameRecordsNothingAndSwitchesToText) {
  testing::TempDir dir;
  testing::write_file("ORVSA$4.DAT", "");
  testing::FakePc f;
  set_display_mode(f.pc, 9);
  f.device.type("n\r");  // "n", then only Return at the name prompt
  Game game;
  game.keep_playing = true_flag;
  game.totals = PlayTotals{3, 1, 33.333332f};
  ask_new_run(f.pc, game);
  EXPECT_EQ(game.keep_playing, false_flag);
  EXPECT_EQ(f.pc.screen.info.mode, 0);
  EXPECT_EQ(row_text(f.pc, 1), "");
  EXPECT_EQ(testing::read_file("ORVSA$4.DAT"), "");
}

}  // namespace
}  // namespace orvane
