// The tick clock and the random numbers.

#include "platform/pc/clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

#include "platform/platform.h"
#include "support/case_names.h"
#include "support/fake_device.h"

namespace orvane {
namespace {

using orvane::testing::NamedByFields;

using testing::FakeDevice;
using testing::FakePc;

// Remembers what the clock asked to wait for.
class TickDevice : public FakeDevice {
 public:
  std::vector<double> tick_waits;
  // The tests place the time by hand, so a reading falls in the tick they choose.
  TickDevice() { step = 0; }
  // Returns without moving the time, so clock_seconds must cope with a wait that ends before the
  // tick.
  void wait_for_tick(double next_tick, const Screen&, DeviceAnswer&) override {
    tick_waits.push_back(next_tick);
  }
};

// The middle of tick n after the start.
double mid_tick(int64_t n) {
  // Half a tick from either edge, rounding cannot reach a neighbour: tick 1 gives 1.5 / 18.2065,
  // about 0.0824 s.
  return (static_cast<double>(n) + 0.5) / ticks_per_second;
}

struct ReadingCase {
  double time_of_day;
  int64_t ticks_after_start;
  // Compared exactly. Hundredths are rounded, not cut: tick 18 begins at 0.98866 s and reads 0.99.
  float seconds;
  friend void PrintTo(const ReadingCase& c, std::ostream* os) {
    *os << "time_of_day=" << c.time_of_day << " ticks_after_start=" << c.ticks_after_start
        << " seconds=" << c.seconds;
  }
};

class ClockReading : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(ClockReading, IsTheTickOfTheDayInHundredths) {
  TickDevice device;
  device.time_of_day = GetParam().time_of_day;
  device.time = mid_tick(GetParam().ticks_after_start);
  Platform pc(device);
  EXPECT_EQ(clock_seconds(pc), GetParam().seconds);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClockReading,
    ::testing::Values(ReadingCase{0, 0, 0.0f}, ReadingCase{0, 1, 0.05f}, ReadingCase{0, 18, 0.99f},
                      ReadingCase{0, 19, 1.04f}, ReadingCase{0, 182, 10.0f},
                      // 43200 s is 786521.1 ticks: the clock starts at the tick's beginning.
                      ReadingCase{43200, 0, 43199.98f}, ReadingCase{0, 786520, 43199.93f},
                      // The last tick of the day, then midnight and the first of the next.
                      ReadingCase{86399.8, 0, 86399.8f}, ReadingCase{86399.8, 1, 0.0f},
                      ReadingCase{86399.8, 2, 0.05f}),
    NamedByFields{});

TEST(Clock, ChangesOnlyWithTheTickAndWaitsForTheNextOne) {
  TickDevice device;
  device.time_of_day = 0;
  // A tick lasts about 0.055 s, so 0.01 s to either side of the middle is still tick 5.
  device.time = mid_tick(5) - 0.01;
  Platform pc(device);
  const float first = clock_seconds(pc);
  EXPECT_TRUE(device.tick_waits.empty());
  device.time = mid_tick(5) + 0.01;
  EXPECT_EQ(clock_seconds(pc), first);
  // The second reading in tick 5 waits for tick 6, and no later.
  ASSERT_EQ(device.tick_waits.size(), 1u);
  EXPECT_NEAR(device.tick_waits[0], 6 / ticks_per_second, 1e-6);
  // A wait rounded to just under 6 ticks would wake with the clock still on tick 5.
  EXPECT_GE(std::floor(device.tick_waits[0] * ticks_per_second), 6);
  device.time = mid_tick(6);
  EXPECT_GT(clock_seconds(pc), first);
  // A reading that finds a new tick does not wait, so the count stays at one.
  EXPECT_EQ(device.tick_waits.size(), 1u);
}

TEST(Clock, AReadingIsNotedForThePollLoop) {
  FakePc f;
  // Cleared first, so that only the reading can set it.
  f.pc.clock_read_since_poll = false;
  clock_seconds(f.pc);
  EXPECT_TRUE(f.pc.clock_read_since_poll);
}

TEST(Random, StaysAtLeastZeroAndBelowOne) {
  FakePc f;
  seed_random(f.pc, 43201.96);
  // Each starts at the opposite end, so the first draw replaces both.
  float lowest = 1, highest = 0;
  int buckets[10] = {};
  for (int i = 0; i < 200000; ++i) {
    const float u = random_unit(f.pc);
    ASSERT_GE(u, 0.0f);
    ASSERT_LT(u, 1.0f);
    lowest = std::min(lowest, u);
    highest = std::max(highest, u);
    // The check above keeps the index in 0 to 9; a draw of 1.0 would write past the array.
    ++buckets[static_cast<int>(u * 10)];
  }
  EXPECT_LT(lowest, 0.0001f);
  EXPECT_GT(highest, 0.9999f);
  // 200000 draws over ten buckets average 20000 each, with a standard deviation near 134, so 1000
  // leaves ample room.
  for (int count : buckets) EXPECT_NEAR(count, 20000, 1000);
}

// Each call seeds a fresh PC, so two sequences can agree only through the seed, not through state
// left by earlier draws.
std::vector<float> draws(double seed, int n) {
  FakePc f;
  seed_random(f.pc, seed);
  std::vector<float> values;
  for (int i = 0; i < n; ++i) values.push_back(random_unit(f.pc));
  return values;
}

TEST(Random, TheSameSeedGivesTheSameSequence) {
  EXPECT_EQ(draws(43201.96, 50), draws(43201.96, 50));
  EXPECT_NE(draws(43201.96, 50), draws(43201.97, 50));
  // Seeds one bit apart in the real's last place still part at once.
  const double seed = 1000.5;
  const std::vector<float> a = draws(seed, 3);
  // The step is about 1.1e-13, which a seed narrowed to 32 bits would lose.
  const std::vector<float> b = draws(std::nextafter(seed, 2000.0), 3);
  EXPECT_NE(a[0], b[0]);
}

TEST(Random, ReseedingStartsTheSequenceAgain) {
  FakePc f;
  seed_random(f.pc, 7);
  const float first = random_unit(f.pc);
  // Moves the sequence on, so reseeding is tried from a state two draws in.
  random_unit(f.pc);
  seed_random(f.pc, 7);
  EXPECT_EQ(random_unit(f.pc), first);
}

}  // namespace
}  // namespace orvane
