#include "platform/pc/clock.h"

#include <bit>
#include <cmath>

#include "platform/pc/numbers.h"
#include "platform/platform.h"

namespace orvane {

int64_t current_tick(Platform& pc) {
  return pc.clock.start_tick + static_cast<int64_t>(std::floor(device_time(pc) * ticks_per_second));
}

double tick_time(const Platform& pc, int64_t tick) {
  // A millionth of a tick past the boundary, so that the time converted back
  // lands inside the tick and not a rounding error before it.
  return (static_cast<double>(tick - pc.clock.start_tick) + 1e-6) / ticks_per_second;
}

namespace {

float seconds_of_day(int64_t tick) {
  const int64_t of_day = tick % ticks_per_day;
  const double hundredths = round_half_even(static_cast<double>(of_day) / ticks_per_second * 100.0);
  return static_cast<float>(hundredths / 100.0);
}

}  // namespace

float clock_seconds(Platform& pc) {
  return clock_seconds_until(pc, [](float) { return true; });
}

float clock_seconds_until(Platform& pc, const std::function<bool(float)>& reached) {
  // A wait never sleeps past a tick whose reading the loop accepts, and never
  // looks further ahead than a second: the loop reads again then.
  constexpr int64_t ticks_ahead = 19;
  const int64_t tick = current_tick(pc);
  pc.clock_read_since_poll = true;
  if (tick == pc.clock.last_tick) {
    int64_t wake = tick + 1;
    while (wake < tick + ticks_ahead && !reached(seconds_of_day(wake))) ++wake;
    wait_for_tick(pc, tick_time(pc, wake));
  }
  pc.clock.last_tick = tick;
  return seconds_of_day(tick);
}

float clock_seconds_busy(Platform& pc) {
  const int64_t tick = current_tick(pc);
  pc.clock_read_since_poll = true;
  pc.clock.last_tick = tick;
  return seconds_of_day(tick);
}

namespace {

uint64_t splitmix64(uint64_t& x) {
  uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// PCG32 (XSH RR): 64 bits of state, 32 bits out.
uint32_t next_bits(RandomSource& r) {
  const uint64_t old = r.state;
  r.state = old * 6364136223846793005ULL + r.increment;
  const auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  const auto rot = static_cast<uint32_t>(old >> 59u);
  return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

}  // namespace

float random_unit(Platform& pc) {
  // 24 bits fill a float's mantissa exactly, so the value is a multiple of
  // 2^-24 below 1 and no rounding can reach 1.
  const uint32_t top = next_bits(pc.random) >> 8;
  return static_cast<float>(top) * 0x1p-24f;
}

void seed_random(Platform& pc, double seed) {
  uint64_t mix = std::bit_cast<uint64_t>(seed);
  const uint64_t initial_state = splitmix64(mix);
  const uint64_t sequence = splitmix64(mix);
  RandomSource& r = pc.random;
  r.state = 0;
  r.increment = (sequence << 1u) | 1u;
  next_bits(r);
  r.state += initial_state;
  next_bits(r);
}

}  // namespace orvane
