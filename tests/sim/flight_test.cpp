#include "sim/flight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "platform/pc/clock.h"
#include "sim/run_setup.h"
#include "sim_support.h"
#include "support/case_names.h"
#include "support/fake_device.h"

namespace orvane {
namespace {

using orvane::testing::NamedByFields;

// A run high above the ground with no drift, the target off to the right and
// below.
RunState calm_run() {
  RunState run;
  run.frame_period = 0.1f;
  run.height = 9000;
  run.area_x = 1200;
  run.area_y = -600;
  run.hit_offset_x = 30;
  run.hit_offset_y = 50;
  run.area_size = 100;
  run.hit_size = 10;
  run.vel_z = -300;
  return run;
}

TEST(UpdateFlight, WithoutDriftOrKeyTheImpactPointStaysAndOnlyThePictureGrows) {
  RunState run = calm_run();
  // Steered earlier: the bomb glides sideways, aimed at (400, -235).
  run.vel_x = 12;
  run.vel_y = -7;
  run.bomb_x = 40;
  run.bomb_y = -25;
  const float ix = 400, iy = -235;
  for (int frame = 1; run.height > 31; ++frame) {
    update_flight(run);
    const float s = run.view_scale;
    ASSERT_EQ(s, 1 / run.height) << "frame " << frame;
    const TargetPicture& p = run.picture;
    const float tolerance = 0.05f * s;
    ASSERT_NEAR(p.area_x1, (run.area_x - ix) * s, tolerance) << "frame " << frame;
    ASSERT_NEAR(p.area_y1, (run.area_y - iy) * s, tolerance) << "frame " << frame;
    ASSERT_NEAR(p.area_x2, (run.area_x + 100 - ix) * s, tolerance) << "frame " << frame;
    ASSERT_NEAR(p.area_y2, (run.area_y + 100 - iy) * s, tolerance) << "frame " << frame;
    ASSERT_NEAR(p.hit_x1, (run.area_x + 30 - ix) * s, tolerance) << "frame " << frame;
    ASSERT_NEAR(p.hit_y1, (run.area_y + 50 - iy) * s, tolerance) << "frame " << frame;
    ASSERT_NEAR(p.hit_x2, (run.area_x + 40 - ix) * s, tolerance) << "frame " << frame;
    ASSERT_NEAR(p.hit_y2, (run.area_y + 60 - iy) * s, tolerance) << "frame " << frame;
  }
  EXPECT_EQ(run.vel_x, 12.0f);
  EXPECT_EQ(run.vel_y, -7.0f);
}

TEST(UpdateFlight, TheHeightFallsThirtyAFrame) {
  RunState run = calm_run();
  update_flight(run);
  EXPECT_EQ(run.height, 8970.0f);
  update_flight(run);
  EXPECT_EQ(run.height, 8940.0f);
}

struct SteerCase {
  SteerCommand command;
  int sx, sy;  // the way the picture moves
  friend void PrintTo(const SteerCase& c, std::ostream* os) {
    *os << "command=" << +c.command << " sx=" << c.sx << " sy=" << c.sy;
  }
};

class UpdateFlightSteering : public ::testing::TestWithParam<SteerCase> {};

// A key lowers the velocity towards the key's side, so the impact point moves
// away from it and the picture moves the key's way, by about 5/300 of a view
// unit whatever the height.
TEST_P(UpdateFlightSteering, MovesThePictureTheKeysWay) {
  RunState steered = calm_run();
  RunState unsteered = calm_run();
  steered.steer_command = GetParam().command;
  update_flight(steered);
  update_flight(unsteered);
  const int sx = GetParam().sx, sy = GetParam().sy;
  EXPECT_EQ(steered.vel_x, -5.0f * static_cast<float>(sx));
  EXPECT_EQ(steered.vel_y, -5.0f * static_cast<float>(sy));
  const float shift_x = steered.picture.area_x1 - unsteered.picture.area_x1;
  const float shift_y = steered.picture.area_y1 - unsteered.picture.area_y1;
  EXPECT_NEAR(shift_x, static_cast<float>(sx) * 5.0f / 300.0f, 1e-4f);
  EXPECT_NEAR(shift_y, static_cast<float>(sy) * 5.0f / 300.0f, 1e-4f);
  // The whole picture moves together.
  EXPECT_NEAR(steered.picture.hit_x1 - unsteered.picture.hit_x1, shift_x, 1e-5f);
  EXPECT_NEAR(steered.picture.hit_y2 - unsteered.picture.hit_y2, shift_y, 1e-5f);
  EXPECT_NEAR(steered.picture.area_x2 - unsteered.picture.area_x2, shift_x, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Directions, UpdateFlightSteering,
    ::testing::Values(SteerCase{steer::none, 0, 0}, SteerCase{steer::right, 1, 0},
                      SteerCase{steer::up_right, 1, 1}, SteerCase{steer::up, 0, 1},
                      SteerCase{steer::up_left, -1, 1}, SteerCase{steer::left, -1, 0},
                      SteerCase{steer::down_left, -1, -1}, SteerCase{steer::down, 0, -1},
                      SteerCase{steer::down_right, 1, -1}),
    NamedByFields{});

TEST(UpdateFlight, TheDriftChangesTheVelocityEveryFrameAndTheKeyIsSubtracted) {
  RunState run = calm_run();
  run.drift_x = 0.25f;
  run.drift_y = -0.125f;
  run.steer_command = steer::right;
  update_flight(run);
  EXPECT_EQ(run.vel_x, -4.75f);
  EXPECT_EQ(run.vel_y, -0.125f);
  // The new velocity moves the bomb, a tenth of a second's worth.
  EXPECT_NEAR(run.bomb_x, -0.475f, 1e-6f);
  EXPECT_NEAR(run.bomb_y, -0.0125f, 1e-6f);
  run.steer_command = steer::none;
  update_flight(run);
  EXPECT_EQ(run.vel_x, -4.5f);
  EXPECT_EQ(run.vel_y, -0.25f);
  EXPECT_NEAR(run.bomb_x, -0.925f, 1e-6f);
}

struct ScaleCase {
  float height_before;
  float height_after;
  float view_scale;
  friend void PrintTo(const ScaleCase& c, std::ostream* os) {
    *os << "height_before=" << c.height_before << " height_after=" << c.height_after
        << " view_scale=" << c.view_scale;
  }
};

class UpdateFlightScale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(UpdateFlightScale, IsOneOverHeightAboveOneAndExactlyOneBelow) {
  RunState run = calm_run();
  run.height = GetParam().height_before;
  update_flight(run);
  ASSERT_EQ(run.height, GetParam().height_after);
  EXPECT_EQ(run.view_scale, GetParam().view_scale);
}

INSTANTIATE_TEST_SUITE_P(
    Heights, UpdateFlightScale,
    ::testing::Values(ScaleCase{61.0f, 31.0f, 1 / 31.0f}, ScaleCase{31.5f, 1.5f, 1 / 1.5f},
                      ScaleCase{31.0f, 1.0f, 1.0f}, ScaleCase{30.5f, 0.5f, 1.0f},
                      ScaleCase{30.0f, 0.0f, 1.0f}, ScaleCase{18.0f, -12.0f, 1.0f}),
    NamedByFields{});

TEST(UpdateFlight, BelowTheGroundTheImpactPointIsWhereThePathCrossedIt) {
  RunState run = calm_run();
  run.height = 18;
  run.vel_x = 30;
  run.vel_y = -60;
  run.bomb_x = 100;
  run.bomb_y = 50;
  run.area_x = 150;
  run.area_y = 20;
  update_flight(run);
  ASSERT_EQ(run.height, -12.0f);
  ASSERT_FLOAT_EQ(run.bomb_x, 103.0f);
  ASSERT_FLOAT_EQ(run.bomb_y, 44.0f);
  // With view_scale 1 the picture is in ground units from the impact point.
  EXPECT_FLOAT_EQ(run.area_x - run.picture.area_x1, run.bomb_x - 1.2f);
  EXPECT_FLOAT_EQ(run.area_y - run.picture.area_y1, run.bomb_y + 2.4f);
  EXPECT_FLOAT_EQ(run.picture.hit_x1, 150 + 30 - (103 - 1.2f));
  EXPECT_FLOAT_EQ(run.picture.hit_y2, 20 + 50 + 10 - (44 + 2.4f));
}

TEST(UpdateFlight, KeepsTheDrawnPictureAsThePreviousOne) {
  testing::FakePc f;
  RunState run = calm_run();
  set_up_scenario(run, ScenarioDraws{0.9f, 0.1f, 0.5f, 0.3f, 0.7f, 0.2f, 0.8f});
  run.steer_command = steer::none;
  update_flight(run);
  // The first frame of a run: the picture that set-up left.
  EXPECT_EQ(testing::fields_of(run.previous_picture), (std::array<float, 8>{}));
  const std::array<float, 8> first = testing::fields_of(run.picture);
  ASSERT_NE(first, (std::array<float, 8>{}));
  update_flight(run);
  EXPECT_EQ(testing::fields_of(run.previous_picture), first);
  EXPECT_NE(testing::fields_of(run.picture), first);
}

// ---- Pacing -------------------------------------------------------------------

// The time of day on the fake device's wall clock, not wrapped at midnight.
double wall_clock(const testing::FakeDevice& device) {
  return device.time_of_day + device.time;
}

// clock_seconds is rounded to hundredths, and lags the wall clock by up to two
// ticks: one in its anchor at start, one since its latest tick.
constexpr double kLag = 2 / ticks_per_second + 0.01;

TEST(WaitFrame, WaitsForTheNextSlotAndAdvancesByExactlyOnePeriod) {
  testing::FakePc f;
  RunState run;
  run.frame_period = 0.1f;
  run.frame_clock = clock_seconds(f.pc);
  for (int frame = 0; frame < 20; ++frame) {
    const float expected = run.frame_clock + run.frame_period;
    wait_frame(f.pc, run);
    ASSERT_EQ(run.frame_clock, expected);
    ASSERT_GE(wall_clock(f.device), double{run.frame_clock} - 0.01) << "frame " << frame;
    ASSERT_LE(wall_clock(f.device), double{run.frame_clock} + kLag) << "frame " << frame;
  }
}

TEST(WaitFrame, MakesUpFramesThatRanLateWithoutWaiting) {
  testing::FakePc f;
  RunState run;
  run.frame_period = 0.1f;
  run.frame_clock = clock_seconds(f.pc);
  f.device.time += 0.25;  // the frame's work took two and a half periods
  const float start = run.frame_clock;

  double before = f.device.time;
  wait_frame(f.pc, run);
  EXPECT_EQ(run.frame_clock, start + 0.1f);
  EXPECT_LE(f.device.time - before, 1.5 * f.device.step);  // one reading of the clock

  before = f.device.time;
  wait_frame(f.pc, run);
  EXPECT_EQ(run.frame_clock, start + 0.1f + 0.1f);
  EXPECT_LE(f.device.time - before, 1.5 * f.device.step);

  // Caught up: the third frame waits for its slot.
  before = f.device.time;
  wait_frame(f.pc, run);
  EXPECT_EQ(run.frame_clock, start + 0.1f + 0.1f + 0.1f);
  EXPECT_GT(f.device.time - before, 10 * f.device.step);
}

// A device whose clock gives up after a run's worth of seconds. The PC's day
// of ticks ends before the frame clock's first slot past midnight, so a wait
// that misses midnight would otherwise spin for ever.
class RunLengthDevice : public testing::FakeDevice {
 public:
  double read_time(const Screen& picture, DeviceAnswer& answer) override {
    if (time > 60) {
      std::fputs("wait_frame is still waiting a minute later\n", stderr);
      std::_Exit(2);
    }
    return FakeDevice::read_time(picture, answer);
  }
};

[[noreturn]] void fail(const char* what, int frame) {
  std::fprintf(stderr, "%s in frame %d\n", what, frame);
  std::_Exit(1);
}

// Twenty frames from half a second before midnight.
[[noreturn]] void pace_across_midnight() {
  RunLengthDevice device;
  device.time_of_day = 86400 - 0.5;
  device.step = 0.005;
  Platform pc{device};
  RunState run;
  run.frame_period = 0.1f;
  run.frame_clock = clock_seconds(pc);
  run.run_start_clock = run.frame_clock;
  const double start = device.time;
  for (int frame = 1; frame <= 20; ++frame) {
    const float expected = run.frame_clock + run.frame_period;
    const double before = device.time;
    wait_frame(pc, run);
    if (run.frame_clock != expected) fail("frame_clock did not advance by one period", frame);
    if (device.time - before > 0.1 + kLag) fail("the wait took longer than a frame", frame);
  }
  if (clock_seconds(pc) >= 2.0f) fail("the clock did not fall back at midnight", 20);
  if (std::fabs(device.time - start - 2.0) > 0.25) fail("twenty frames did not take 2 s", 20);
  // The frame clock runs on past a day, and the countdown's seconds with it.
  if (run.frame_clock <= 86401.0f) fail("frame_clock fell back", 20);
  if (to_int16(run.frame_clock - run.run_start_clock) != 2) fail("frame time is not 2 s", 20);
  std::fputs("paced across midnight\n", stderr);
  std::_Exit(0);
}

TEST(WaitFrameDeathTest, KeepsPacingAcrossMidnight) {
  EXPECT_EXIT(pace_across_midnight(), ::testing::ExitedWithCode(0), "paced across midnight");
}

// A device that sleeps as a window does: a reading takes no time, and a wait
// for a tick lasts until the moment it was given. It notes each wake.
class SleepingDevice : public testing::FakeDevice {
 public:
  std::vector<double> wakes;
  SleepingDevice() { step = 0; }
  void wait_for_tick(double next_tick, const Screen&, DeviceAnswer&) override {
    wakes.push_back(next_tick);
    time = next_tick;
  }
};

// A frame's wait wakes the machine once, at the first tick whose reading
// reaches the frame's slot: never at the ticks between, never past it, also
// where the day ends in the middle of the frames.
TEST(WaitFrame, WakesOnceAFrameAtTheTickThatReachesTheSlot) {
  for (const double time_of_day : {43200.0, 86400 - 0.5}) {
    SleepingDevice device;
    device.time_of_day = time_of_day;
    Platform pc{device};
    RunState run;
    run.frame_period = 0.1f;
    run.frame_clock = clock_seconds(pc);
    for (int frame = 1; frame <= 30; ++frame) {
      const float slot = run.frame_clock + run.frame_period;
      device.wakes.clear();
      wait_frame(pc, run);
      ASSERT_EQ(device.wakes.size(), 1u) << "frame " << frame << " at " << time_of_day;
      // The reading now reaches the slot; a tick earlier it did not.
      const int64_t tick = current_tick(pc);
      device.time -= 1 / ticks_per_second;
      const float tick_before = clock_seconds_busy(pc);
      device.time += 1 / ticks_per_second;
      EXPECT_EQ(current_tick(pc), tick);
      EXPECT_GE(clock_interval(slot, clock_seconds_busy(pc)), 0) << "frame " << frame;
      EXPECT_LT(clock_interval(slot, tick_before), 0) << "frame " << frame;
    }
  }
}

// ---- Midnight -------------------------------------------------------------------

constexpr double kDaySeconds = ticks_per_day / ticks_per_second;  // the PC's day, 86399.85 s

struct IntervalCase {
  float earlier, later;
  double seconds;
};

TEST(ClockInterval, MeasuresAcrossMidnightByThePcsDay) {
  const IntervalCase cases[] = {
      {43200.5f, 43200.75f, 0.25},   // no midnight: the plain difference
      {43200.75f, 43200.5f, -0.25},  // and backwards
      {86399.8f, 0.0f, double{0.0f} + kDaySeconds - double{86399.8f}},  // the wrap: one tick
      {0.0f, 86399.8f, double{86399.8f} - kDaySeconds},           // a start read after the wrap
      {86399.8f, 86400.0f, double{86400.0f} - double{86399.8f}},  // a frame clock run on past it
      {86400.3f, 0.5f, double{0.5f} + kDaySeconds - double{86400.3f}},
  };
  for (const IntervalCase& c : cases) {
    EXPECT_DOUBLE_EQ(clock_interval(c.earlier, c.later), c.seconds)
        << c.earlier << " to " << c.later;
  }
  // The reading after the day's last one is a tick later, not 0.15 s.
  EXPECT_NEAR(clock_interval(86399.8f, 0.0f), 1 / ticks_per_second, 0.006);
}

struct MidnightPacingCase {
  const char* name;
  double before_midnight;  // the wall clock's start, this long before the wrap
  int late_frame;          // before this frame's wait the work takes `late_by`
  double late_by;
};

void PrintTo(const MidnightPacingCase& c, std::ostream* os) {
  *os << c.name;
}

class MidnightPacing : public ::testing::TestWithParam<MidnightPacingCase> {};

// Every frame returns from its wait once the clock has reached its slot and
// no earlier, so no frame is made up for the wrap; a frame that is late
// returns at once, and only those are made up.
TEST_P(MidnightPacing, EveryFrameWaitsForItsOwnSlot) {
  const MidnightPacingCase& c = GetParam();
  RunLengthDevice device;
  device.time_of_day = kDaySeconds - c.before_midnight;
  Platform pc{device};
  RunState run;
  run.frame_period = 0.1f;
  run.frame_clock = clock_seconds(pc);
  int made_up = 0;
  for (int frame = 1; frame <= 30; ++frame) {
    if (frame == c.late_frame) device.time += c.late_by;
    const double slot = double{run.frame_clock} + double{run.frame_period};
    const double before = wall_clock(device);
    wait_frame(pc, run);
    const double after = wall_clock(device);
    // The slot, like the frame clock, runs on past midnight.
    ASSERT_GE(after, slot - 0.011) << "frame " << frame << " came before its slot";
    if (before >= slot + kLag) {
      ++made_up;
      ASSERT_LE(after - before, 1.5 * device.step) << "late frame " << frame << " waited";
    } else {
      ASSERT_LE(after, slot + kLag) << "frame " << frame << " waited past its slot";
    }
  }
  // Lateness of 3.5 periods leaves two or three slots behind the clock.
  const int late_slots = static_cast<int>(c.late_by / 0.1);
  EXPECT_GE(made_up, c.late_frame > 0 ? late_slots - 1 : 0);
  EXPECT_LE(made_up, c.late_frame > 0 ? late_slots : 0);
  EXPECT_GT(double{run.frame_clock}, kDaySeconds - c.before_midnight + 2.9);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, MidnightPacing,
    ::testing::Values(MidnightPacingCase{"the wrap in the first wait", 0.05, 0, 0},
                      MidnightPacingCase{"the wrap between two frames", 1.0, 0, 0},
                      MidnightPacingCase{"the wrap in the middle of a wait", 1.55, 0, 0},
                      MidnightPacingCase{"the wrap while late frames are made up", 1.0, 9, 0.35},
                      MidnightPacingCase{"late frames made up across the wrap", 1.0, 10, 0.45},
                      MidnightPacingCase{"no wrap", 10.0, 12, 0.35}),
    ::orvane::testing::NamedByFields{});

}  // namespace
}  // namespace orvane
