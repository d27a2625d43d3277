// Runs that straddle midnight, through the runner's --clock: the clock falls
// back to 0 after the PC's day of 1573040 ticks, wherever that falls in a
// run, and the countdown must still count every second and the frames keep
// to the clock, none made up for a wrap.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/pc/clock.h"
#include "platform/pc/numbers.h"
#include "support/runner.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using testing::run_headless;
using testing::trace_event;
using testing::trace_real;

constexpr double kDaySeconds = ticks_per_day / ticks_per_second;  // 86399.85...
constexpr double kKeyTime = 1.04;  // the key that ends the title's pause

// A --clock whose start lies in the middle of the tick `ticks_before` ticks
// before midnight. The runner's ticks start at its time 0, so midnight falls
// at its time ticks_before / ticks_per_second.
std::string clock_before_midnight(int ticks_before) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", (ticks_per_day - ticks_before + 0.5) / ticks_per_second);
  return text;
}

// The reading of clock_seconds in a tick counted from the start of the
// program's first day, continued past midnight by the PC's day.
double continued_reading(int64_t tick) {
  const int64_t of_day = tick % ticks_per_day;
  const double hundredths = round_half_even(static_cast<double>(of_day) / ticks_per_second * 100.0);
  return static_cast<double>(static_cast<float>(hundredths / 100.0)) +
         static_cast<double>(tick / ticks_per_day) * kDaySeconds;
}

enum class Moment { none, before_run, during_set_up, in_a_frame };

struct MidnightCase {
  const char* name;
  int ticks_before;  // midnight at the runner's time ticks_before / 18.2
  Moment moment;
  int first_frame_past = 0;  // in_a_frame: about the first frame slot past midnight
};

void PrintTo(const MidnightCase& c, std::ostream* os) {
  *os << c.name << " (midnight " << c.ticks_before << " ticks after start)";
}

class Midnight : public ::testing::TestWithParam<MidnightCase> {};

std::string countdown_shown(const std::string& grid) {
  // Row 22, columns 26 and 27.
  size_t at = 0;
  for (int row = 1; row < 22 && at != std::string::npos; ++row) at = grid.find('\n', at) + 1;
  const std::string row = grid.substr(at, grid.find('\n', at) - at);
  if (row.rfind("  Impact in Sec. at  T -", 0) != 0 || row.size() < 27) return "?" + row;
  return row.substr(25, 2);
}

TEST_P(Midnight, TheCountdownCountsEverySecondAndTheImpactComesOnTime) {
  const MidnightCase& c = GetParam();
  testing::TempDir dir;
  const std::string args = "--clock " + clock_before_midnight(c.ticks_before);
  std::string script = "wait " + std::to_string(kKeyTime) + "\nkey Space\n";
  for (int k = 1; k <= 29; ++k) {
    script += "wait " + std::to_string(kKeyTime + k) + "\ntext second" + std::to_string(k) + "\n";
  }
  const testing::RunResult r = run_headless(script + "wait 45\n", args);
  ASSERT_EQ(r.status, 3) << r.err;

  // Where midnight fell.
  float set_up_clock = 0;
  float run_start = 0;
  int countdown = 0;
  int first_past = 0;
  int frames = 0;
  float impact_slot = 0;
  for (const std::string& line : r.trace) {
    const std::string event = trace_event(line);
    if (event == "setup") {
      set_up_clock = trace_real(line, "frame_clock");
      run_start = trace_real(line, "run_start_clock");
      countdown = static_cast<int>(trace_real(line, "countdown"));
    } else if (event == "frame") {
      ++frames;
      impact_slot = trace_real(line, "frame_clock");
      if (first_past == 0 && impact_slot >= kDaySeconds) first_past = frames;
    }
  }
  switch (c.moment) {
    case Moment::none:
      ASSERT_EQ(first_past, 0);
      break;
    case Moment::before_run:
      ASSERT_LT(set_up_clock, 60.0f);
      break;
    case Moment::during_set_up:
      ASSERT_GT(set_up_clock, 86399.0f);
      ASSERT_LT(run_start, 1.0f);
      break;
    case Moment::in_a_frame:
      ASSERT_GT(run_start, 86000.0f);
      ASSERT_NEAR(first_past, c.first_frame_past, 1);
      break;
  }

  // One less every second of the run, from the number the status line showed.
  for (int k = 1; k <= 29; ++k) {
    const std::string grid = testing::read_file("second" + std::to_string(k));
    char expected[16];
    std::snprintf(expected, sizeof expected, "%2d", countdown - k);
    ASSERT_EQ(countdown_shown(grid), expected) << "second " << k << "\n" << grid;
  }

  // The impact frame is computed as soon as the clock reaches its slot: not
  // earlier, as it would be if a wrap made up a frame, nor later.
  const auto start_tick = static_cast<int64_t>(
      std::floor(std::stod(clock_before_midnight(c.ticks_before)) * ticks_per_second));
  const double slot = impact_slot < 43200 ? impact_slot + kDaySeconds : impact_slot;
  int64_t tick = start_tick;
  while (continued_reading(tick) < slot) ++tick;
  const double reached = static_cast<double>(tick - start_tick) / ticks_per_second;
  testing::write_file("ORVSA$4.DAT", "");
  const testing::RunResult again = run_headless(
      "wait " + std::to_string(kKeyTime) + "\nkey Space\nwait " + std::to_string(reached - 0.01) +
          "\ntext before\nwait " + std::to_string(reached + 0.01) + "\ntext after\nwait 45\n",
      args);
  ASSERT_EQ(again.status, 3) << again.err;
  ASSERT_EQ(again.trace, r.trace);
  EXPECT_EQ(countdown_shown(testing::read_file("before")).size(), 2u)
      << "the run ended before the clock reached the impact frame's slot\n"
      << testing::read_file("before");
  EXPECT_NE(testing::read_file("after").find("BDA (Bomb Damage Assessment)"), std::string::npos)
      << "no impact once the clock reached its slot\n"
      << testing::read_file("after");
}

INSTANTIATE_TEST_SUITE_P(
    Moments, Midnight,
    ::testing::Values(MidnightCase{"in the title", 10, Moment::before_run},
                      MidnightCase{"during the run's set-up", 19, Moment::during_set_up},
                      MidnightCase{"in the first frame's wait", 20, Moment::in_a_frame, 2},
                      MidnightCase{"ten seconds into the run", 19 + 182, Moment::in_a_frame, 100},
                      MidnightCase{"in the run's last second", 19 + 544, Moment::in_a_frame, 297},
                      MidnightCase{"no midnight", 100000, Moment::none}),
    [](const ::testing::TestParamInfo<MidnightCase>& info) {
      std::string name;
      for (const char ch : std::string(info.param.name)) {
        if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
      }
      return name;
    });

}  // namespace
}  // namespace orvane
