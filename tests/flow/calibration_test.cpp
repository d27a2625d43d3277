#include "flow/calibration.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/pc/clock.h"
#include "platform/pc/display.h"
#include "support/case_names.h"
#include "support/fake_device.h"

namespace orvane {
namespace {

using orvane::testing::NamedByFields;

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The clock's day: 1573040 ticks, a little short of 86400 s.
constexpr double clock_day = ticks_per_day / ticks_per_second;

// A clock that lets each stage of the measurement last a given time, and a
// loop that only records the limits it was asked to count to. The clock
// reads the time of day and falls back to 0 at midnight.
struct FakeStages {
  std::vector<float> elapsed;  // per stage; a stage beyond the list lasts 0
  float start = 0;             // the first reading; near 0, each stage's time is exact
  std::vector<double> limits;
  double since_start = 0;
  bool stage_open = false;

  float calibrate() {
    return measure_loop_calibration(
        [this] {
          if (stage_open)
            since_start += limits.size() <= elapsed.size() ? elapsed[limits.size() - 1] : 0;
          stage_open = !stage_open;
          double reading = double{start} + since_start;
          if (reading >= clock_day) reading -= clock_day;
          return static_cast<float>(reading);
        },
        [this](double limit) { limits.push_back(limit); });
  }
};

struct StageCase {
  const char* what;
  std::vector<float> elapsed;
  float calibration;
  size_t stages_run;
  double midnight_after = -1;  // seconds from the first reading to midnight; -1 none
  friend void PrintTo(const StageCase& c, std::ostream* os) { *os << c.what; }
};

class CalibrationStages : public ::testing::TestWithParam<StageCase> {};

TEST_P(CalibrationStages, EndsOnTheFirstStageOfAtLeastATenthOfASecond) {
  const StageCase& c = GetParam();
  FakeStages fake;
  fake.elapsed = c.elapsed;
  // Just before midnight the readings are a float's 1/128 s apart: the first
  // one is taken exactly there, and a stage that ends before midnight lasts
  // a whole number of them; those after it fall back near 0.
  if (c.midnight_after >= 0) fake.start = static_cast<float>(clock_day - c.midnight_after);
  EXPECT_NEAR(fake.calibrate(), c.calibration, c.calibration * 1e-5) << c.what;
  EXPECT_EQ(fake.limits.size(), c.stages_run) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CalibrationStages,
    ::testing::Values(
        StageCase{"1000 passes take 0.11 s", {0.11f}, 0.11f, 1},
        StageCase{"10000 passes take 0.25 s", {0.05f, 0.25f}, 0.025f, 2},
        StageCase{"50000 passes take 0.2 s", {0, 0.055f, 0.2f}, 0.004f, 3},
        StageCase{"100000 passes take 0.11 s", {0, 0, 0.055f, 0.11f}, 0.0011f, 4},
        StageCase{"100000 passes take one tick", {0, 0, 0, 0.055f}, 0.00055f, 4},
        StageCase{"100000 passes take 0.3 s", {0, 0, 0, 0.3f}, 0.003f, 4},
        StageCase{"the clock never advances", {}, 0.005f, 4},
        // A stage across midnight lasts what it lasted, as a frame does.
        StageCase{"midnight in stage 1", {0.11f}, 0.11f, 1, 0.05},
        StageCase{"midnight in stage 2", {0.0625f, 0.25f}, 0.025f, 2, 0.1},
        StageCase{"midnight in stage 4", {0, 0, 0, 0.055f}, 0.00055f, 4, 0.02},
        StageCase{"midnight in a short stage 2", {0, 0.055f, 0, 0.055f}, 0.00055f, 4, 0.03}),
    NamedByFields{});

TEST(Calibration, WithoutATickTheFourStagesRun) {
  FakeStages fake;
  EXPECT_FLOAT_EQ(fake.calibrate(), 0.005f);
  EXPECT_THAT(fake.limits, ElementsAre(1000, 10000, 50000, 100000));
}

// Whichever stage ends the measurement, the calibration is the time of a
// thousand passes.
TEST(Calibration, EveryStageGivesTheTimeOfAThousandPasses) {
  for (size_t stage = 0; stage < 4; ++stage) {
    FakeStages fake;
    fake.elapsed = std::vector<float>(stage, 0.0f);
    fake.elapsed.push_back(0.5f);
    const float calibration = fake.calibrate();
    ASSERT_EQ(fake.limits.size(), stage + 1);
    EXPECT_FLOAT_EQ(calibration, static_cast<float>(0.5 * 1000 / fake.limits.back()))
        << "stage " << stage + 1;
  }
}

TEST(Calibration, CountedLoopMakesExactlyTheLimitsPasses) {
  const std::vector<std::pair<double, double>> cases = {
      {1000, 1000}, {909.0909, 909}, {0.5, 0}, {-3, 0}, {1, 1}, {20000, 20000}};
  for (const auto& [limit, passes] : cases) EXPECT_EQ(counted_loop(limit), passes) << limit;
}

TEST(Calibration, CountedLoopGoesOnPastWhereA32BitCounterStops) {
  // A float counter stops growing at 2^24 = 16777216; the loop must still end.
  EXPECT_EQ(counted_loop(16777220), 16777220);
}

TEST(Calibration, ShortDelayCountsATenthOfASecond) {
  EXPECT_NEAR(short_delay_limit(0.11f), 909.09, 0.01);
  EXPECT_FLOAT_EQ(short_delay_limit(0.025f), 4000);
  EXPECT_FLOAT_EQ(short_delay_limit(0.005f), 20000);
  EXPECT_LT(short_delay_limit(-0.0001f), 1);  // no passes at all: no pause
}

// A device whose time runs while the program counts, as the window's and the
// terminal's do; it records the waits it is asked for.
class RunningClockDevice : public testing::FakeDevice {
 public:
  struct Wait {
    WaitKind kind;
    double from, until;
  };
  std::vector<Wait> waits;
  bool counting_takes_time() override { return true; }
  void wait_for_input(WaitKind kind, double until, const Screen& picture,
                      DeviceAnswer& answer) override {
    waits.push_back({kind, time, until});
    FakeDevice::wait_for_input(kind, until, picture, answer);
  }
};

TEST(Calibration, ACountedPauseSleepsWhereTheDevicesTimeRuns) {
  struct Case {
    float loop_calibration;
    double seconds;  // the rest asked for
  };
  // 1e-9 s for 1000 passes: counting out the 10^11 passes would take minutes,
  // sleeping takes its tenth of a second.
  for (const Case& c :
       {Case{0.025f, 0.1}, Case{0.11f, 909 * 0.11 / 1000}, Case{1e-9f, 0.1}, Case{-0.0001f, 0}}) {
    RunningClockDevice device;
    Platform pc{device};
    Game game;
    game.loop_calibration = c.loop_calibration;
    short_delay(pc, game);
    if (c.seconds == 0) {
      EXPECT_TRUE(device.waits.empty()) << c.loop_calibration;
      continue;
    }
    ASSERT_EQ(device.waits.size(), 1u) << c.loop_calibration;
    EXPECT_EQ(device.waits[0].kind, WaitKind::rest);
    EXPECT_NEAR(device.waits[0].until - device.waits[0].from, c.seconds, 1e-6)
        << c.loop_calibration;
  }
}

TEST(Calibration, OnTheSimulatedClockNoStageSeesATick) {
  testing::FakePc f;
  Game game;
  calibrate_loop_speed(f.pc, game);
  EXPECT_FLOAT_EQ(game.loop_calibration, 0.005f);
}

struct AdapterCase {
  int16_t adapter;
  int16_t display_mode;
  int16_t screen_mode;  // what stays selected for the title
  friend void PrintTo(const AdapterCase& c, std::ostream* os) { *os << "adapter " << c.adapter; }
};

class DisplaySelection : public ::testing::TestWithParam<AdapterCase> {};

TEST_P(DisplaySelection, TakesTheBestModeTheAdapterHas) {
  testing::FakePc f;
  f.device.adapter = GetParam().adapter;
  Game game;
  select_display_mode(f.pc, game);
  EXPECT_EQ(game.display_mode, GetParam().display_mode);
  EXPECT_EQ(f.pc.screen.info.mode, GetParam().screen_mode);
}

// Mode 1 is followed by the switch to 80 columns, which means mode 2: the
// title and the first table are shown in mode 2, the runs flown in mode 1.
INSTANTIATE_TEST_SUITE_P(Adapters, DisplaySelection,
                         ::testing::Values(AdapterCase{9, 9, 9}, AdapterCase{2, 2, 2},
                                           AdapterCase{1, 1, 2}),
                         NamedByFields{});

TEST(DisplaySelectionDeathTest, WithoutGraphicsShowsFiveLinesInTextModeAndEnds) {
  EXPECT_EXIT(
      {
        testing::FakePc f;
        f.device.adapter = 0;
        f.device.on_finish = [&f](int) {
          const bool shown = f.pc.screen.info.mode == 0 &&
                             f.device.printed ==
                                 "               K M R\n \n \n"
                                 " Sorry.  Your computer has no graphics capability\n"
                                 " so, as promised,  DRAVEX will not execute.\n";
          if (!shown) {
            std::fprintf(stderr, "printed: [%s]", f.device.printed.c_str());
            std::_Exit(7);
          }
        };
        Game game;
        select_display_mode(f.pc, game);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace orvane
