#include "sim/run_setup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/pc/clock.h"
#include "platform/pc/display.h"
#include "sim_support.h"
#include "support/case_names.h"
#include "support/fake_device.h"

namespace orvane {
namespace {

using orvane::testing::NamedBy;
using orvane::testing::NamedByFields;

// A record left over from an earlier run, every field the set-up writes
// holding something else.
RunState used_run() {
  RunState run;
  run.frame_period = 0.1f;
  run.picture = {1, 2, 3, 4, 5, 6, 7, 8};
  run.drift_x = run.drift_y = 9;
  run.run_ended = true_flag;
  run.escape_pressed = true_flag;
  run.bomb_x = run.bomb_y = 11;
  run.vel_x = run.vel_y = 12;
  run.height = -12;
  run.countdown = 1;
  run.elapsed_seconds = 35;
  run.assessment = "HIT";
  return run;
}

// What the scenario decides about a run, field by field.
std::vector<float> scenario_of(const RunState& run) {
  const auto picture = testing::fields_of(run.picture);
  std::vector<float> fields(picture.begin(), picture.end());
  for (const float f : {run.drift_x, run.drift_y, run.bomb_x, run.bomb_y, run.height, run.area_x,
                        run.area_y, run.hit_offset_x, run.hit_offset_y, run.area_size, run.hit_size,
                        run.vel_z, run.vel_x, run.vel_y}) {
    fields.push_back(f);
  }
  fields.push_back(run.run_ended);
  fields.push_back(run.escape_pressed);
  fields.push_back(run.countdown);
  return fields;
}

// A run set up over the one before starts as a first run would: nothing of
// the last run's flight, picture or flags carries over. The frame period and
// the last verdict are not the scenario's.
TEST(SetUpScenario, ANewRunKeepsNothingOfTheLast) {
  const float r = std::nextafter(1.0f, 0.0f);
  for (const ScenarioDraws& draws :
       {ScenarioDraws{}, ScenarioDraws{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f},
        ScenarioDraws{r, r, r, r, r, r, r}}) {
    RunState fresh;
    set_up_scenario(fresh, draws);
    RunState again = used_run();
    set_up_scenario(again, draws);
    EXPECT_EQ(scenario_of(again), scenario_of(fresh)) << "draws from " << draws[0];
    EXPECT_EQ(again.frame_period, 0.1f);
    EXPECT_EQ(again.assessment, "HIT");
  }
}

// The bomb falls straight at -300 from at least 9000 units, the drift pushes
// it at most 0.3 a frame either way, the target area's corner lies within
// 0.8 of the view's centre and the hit square at least 10 units inside it.
TEST(SetUpScenario, DrawsOfZeroGiveTheLowestCornerOfEveryRange) {
  RunState run = used_run();
  set_up_scenario(run, ScenarioDraws{});
  EXPECT_EQ(run.drift_x, -0.3f);
  EXPECT_EQ(run.drift_y, -0.3f);
  EXPECT_EQ(run.height, 9000.0f);
  EXPECT_EQ(run.area_x, -0.8f * 9000.0f);
  EXPECT_EQ(run.area_y, -0.8f * 9000.0f);
  EXPECT_EQ(run.hit_offset_x, 10.0f);
  EXPECT_EQ(run.hit_offset_y, 10.0f);
  EXPECT_EQ(run.countdown, 31);  // 30 seconds to fall, and one more
}

TEST(SetUpScenario, DrawsNearOneApproachTheTopOfEveryRange) {
  const float r = std::nextafter(1.0f, 0.0f);
  RunState run = used_run();
  set_up_scenario(run, ScenarioDraws{r, r, r, r, r, r, r});
  for (float drift : {run.drift_x, run.drift_y}) {
    EXPECT_LT(drift, 0.3f);
    EXPECT_GT(drift, 0.2999f);
  }
  EXPECT_LE(run.height, 11000.0f);
  EXPECT_GT(run.height, 10999.99f);
  for (float corner : {run.area_x, run.area_y}) {
    EXPECT_LT(corner, 0.8f * run.height);
    EXPECT_GT(corner, 0.8f * run.height - 0.01f);
  }
  for (float offset : {run.hit_offset_x, run.hit_offset_y}) {
    EXPECT_LT(offset, 80.0f);
    EXPECT_GT(offset, 79.999f);
  }
  EXPECT_EQ(run.countdown, 38);
}

TEST(SetUpScenario, EachDrawFeedsItsOwnFieldInTurn) {
  RunState run;
  set_up_scenario(run, ScenarioDraws{0.1f, 0.2f, 0.3f, 0.375f, 0.75f, 0.6f, 0.7f});
  EXPECT_NEAR(run.drift_x, -0.24f, 1e-6f);
  EXPECT_NEAR(run.drift_y, -0.18f, 1e-6f);
  EXPECT_NEAR(run.height, 9600.0f, 1e-3f);
  // The corner scales with the height just drawn.
  EXPECT_NEAR(run.area_x, -0.2f * 9600.0f, 1e-2f);
  EXPECT_NEAR(run.area_y, 0.4f * 9600.0f, 1e-2f);
  EXPECT_NEAR(run.hit_offset_x, 52.0f, 1e-4f);
  EXPECT_NEAR(run.hit_offset_y, 59.0f, 1e-4f);
  // The target starts inside the camera frame.
  EXPECT_LT(std::fabs(run.area_x / run.height), 0.8f);
  EXPECT_LT(std::fabs(run.area_y / run.height), 0.8f);
}

struct CountdownCase {
  float height_draw;
  float height;
  int16_t countdown;
  friend void PrintTo(const CountdownCase& c, std::ostream* os) {
    *os << "height_draw=" << c.height_draw << " height=" << c.height
        << " countdown=" << +c.countdown;
  }
};

class SetUpCountdown : public ::testing::TestWithParam<CountdownCase> {};

// T + 1 is rounded with a half going to the even neighbour.
TEST_P(SetUpCountdown, IsTheTimeToImpactPlusOneRounded) {
  RunState run;
  ScenarioDraws r{};
  r[2] = GetParam().height_draw;
  set_up_scenario(run, r);
  ASSERT_EQ(run.height, GetParam().height);
  EXPECT_EQ(run.countdown, GetParam().countdown);
}

INSTANTIATE_TEST_SUITE_P(Heights, SetUpCountdown,
                         ::testing::Values(CountdownCase{0.0f, 9000.0f, 31},    // 30 + 1
                                           CountdownCase{0.075f, 9150.0f, 32},  // 31.5 up to 32
                                           CountdownCase{0.15f, 9300.0f, 32},   // 31 + 1
                                           CountdownCase{0.225f, 9450.0f, 32},  // 32.5 down to 32
                                           CountdownCase{0.3f, 9600.0f, 33}),
                         NamedByFields{});  // 32 + 1

TEST(SetUpRun, MakesExactlySevenDrawsAndUsesThemInOrder) {
  testing::FakePc game, reference;
  seed_random(game.pc, 51234.56);
  seed_random(reference.pc, 51234.56);
  RunState run = used_run();
  set_up_run(game.pc, run, 9);

  ScenarioDraws draws{};
  for (float& r : draws) r = random_unit(reference.pc);
  RunState expected = used_run();
  set_up_scenario(expected, draws);
  EXPECT_EQ(run.drift_x, expected.drift_x);
  EXPECT_EQ(run.drift_y, expected.drift_y);
  EXPECT_EQ(run.height, expected.height);
  EXPECT_EQ(run.area_x, expected.area_x);
  EXPECT_EQ(run.area_y, expected.area_y);
  EXPECT_EQ(run.hit_offset_x, expected.hit_offset_x);
  EXPECT_EQ(run.hit_offset_y, expected.hit_offset_y);
  EXPECT_EQ(run.countdown, expected.countdown);
  // The next run's draws continue the same sequence.
  EXPECT_EQ(random_unit(game.pc), random_unit(reference.pc));
}

TEST(SetUpRun, TakesTheFrameClockFirstAndTheStartClockLast) {
  testing::FakePcAt f(30000);
  f.device.step = 0.1;  // every clock reading lies a tick or more after the one before
  RunState run = used_run();
  set_up_run(f.pc, run, 9);
  EXPECT_NEAR(run.frame_clock, 30000.0f, 0.2f);
  // Frame time starts a little below zero.
  EXPECT_LT(run.frame_clock, run.run_start_clock);
  EXPECT_LT(run.run_start_clock - run.frame_clock, 0.5f);
  EXPECT_EQ(run.elapsed_seconds, 0);
  EXPECT_EQ(run.run_ended, false_flag);
  EXPECT_EQ(run.escape_pressed, false_flag);
  EXPECT_EQ(run.frame_period, 0.1f);
  EXPECT_EQ(run.assessment, "HIT");
}

class SetUpScreen : public ::testing::TestWithParam<int16_t> {};

TEST_P(SetUpScreen, SelectsTheModeAgainAndDrawsTheEmptyCameraFrame) {
  const int16_t mode = GetParam();
  testing::FakePc f;
  set_display_mode(f.pc, 0);
  print_text(f.pc, "Start a new run?", EndLine::yes);
  RunState run = used_run();
  set_up_run(f.pc, run, mode);

  EXPECT_EQ(f.pc.screen.info.mode, mode);
  for (const std::string& line : f.pc.screen.text_lines()) EXPECT_EQ(line, "");
  EXPECT_EQ(f.pc.screen.window_x1, -1.9f);
  EXPECT_EQ(f.pc.screen.window_y1, -1.5f);
  EXPECT_EQ(f.pc.screen.window_x2, 1.9f);
  EXPECT_EQ(f.pc.screen.window_y2, 1.1f);

  testing::ViewPixels view(mode);
  for (auto [x, y] : {std::pair{-1.0f, -1.0f},
                      {1.0f, 1.0f},
                      {-1.0f, 1.0f},
                      {1.0f, -1.0f},
                      {-1.0f, 0.3f},
                      {0.4f, 1.0f},
                      {1.0f, -0.6f},
                      {0.0f, -1.0f}}) {
    EXPECT_EQ(view.colour_at(f.pc, x, y), f.pc.screen.info.foreground) << x << ", " << y;
  }
  for (auto [x, y] : {std::pair{0.0f, 0.0f},
                      {0.5f, 0.5f},
                      {-0.9f, -0.9f},
                      {-1.5f, 0.0f},
                      {0.0f, 1.06f},
                      {1.4f, -1.3f}}) {
    EXPECT_FALSE(view.lit(f.pc, x, y)) << x << ", " << y;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, SetUpScreen, ::testing::Values(9, 2, 1), NamedBy{"mode"});

}  // namespace
}  // namespace orvane
