#pragma once
// The PC's clock and its random numbers.

#include <cstdint>
#include <functional>

namespace orvane {

struct Platform;

// The system tick: 1193182 / 65536 ticks a second, 1573040 ticks a day.
inline constexpr double ticks_per_second = 1193182.0 / 65536.0;
inline constexpr int32_t ticks_per_day = 1573040;

// The ticks counted since the midnight before the program started: grows
// without bound, so waits measured in it pass midnight unharmed.
int64_t current_tick(Platform& pc);
// The device's time (seconds since start) at which `tick` has begun.
double tick_time(const Platform& pc, int64_t tick);

// Seconds since local midnight, to hundredths. Changes only with the tick and
// falls back to 0 at midnight.
float clock_seconds(Platform& pc);

// The same reading for a loop that waits for a reading that `reached`
// accepts: a wait within a tick lasts on to the first tick whose reading it
// accepts (at most a second ahead), so the machine wakes once for the whole
// wait instead of at every tick, and the loop still ends at that first tick.
float clock_seconds_until(Platform& pc, const std::function<bool(float)>& reached);

// The same reading for a program that is busy between two readings (timing a
// counted loop): two readings within one tick do not mean it waits, so the
// device is not asked to rest until the next tick.
float clock_seconds_busy(Platform& pc);

// The next uniform pseudo-random value, at least 0 and below 1.
float random_unit(Platform& pc);

// Reseeds the source. The same seed gives the same sequence on every machine.
void seed_random(Platform& pc, double seed);

}  // namespace orvane
