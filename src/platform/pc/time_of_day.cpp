#include "platform/pc/time_of_day.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace orvane {

double local_time_of_day() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const double fraction =
      std::chrono::duration<double>(now - std::chrono::system_clock::from_time_t(seconds)).count();
  // A second that to_time_t rounded up would give a fraction below 0.
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
         std::clamp(fraction, 0.0, 0.999);
}

}  // namespace orvane
