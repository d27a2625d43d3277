#pragma once
// The PC's number conventions, said once: 16-bit integers, 32-bit reals,
// flags 0 / -1, and conversions of reals that round a half to the even
// neighbour.

#include <cmath>
#include <cstdint>
#include <limits>

namespace orvane {

// A flag holds 0 for false and -1 (all bits set) for true.
using Flag = int16_t;
inline constexpr Flag false_flag = 0;
inline constexpr Flag true_flag = -1;

inline constexpr Flag to_flag(bool b) {
  return b ? true_flag : false_flag;
}

// Rounds to the nearest whole number, a half to the even neighbour
// (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
inline double round_half_even(double x) {
  return std::nearbyint(x);
}

// A real converted to a 16-bit integer the PC's way. The caller guarantees the
// range; values outside it saturate rather than wrap.
inline int16_t to_int16(double x) {
  const double r = round_half_even(x);
  if (r >= 32767.0) return std::numeric_limits<int16_t>::max();
  if (r <= -32768.0) return std::numeric_limits<int16_t>::min();
  return static_cast<int16_t>(r);
}

// A 16-bit sum that stays in range: totals beyond 32767 stop there instead of
// wrapping to negative.
inline int16_t add_saturating(int16_t a, int16_t b) {
  const int32_t s = int32_t{a} + int32_t{b};
  if (s > std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
  if (s < std::numeric_limits<int16_t>::min()) return std::numeric_limits<int16_t>::min();
  return static_cast<int16_t>(s);
}

}  // namespace orvane
