#include "platform/devices/terminal_device.h"

#include <cstdio>
#include <thread>

#include "platform/pc/time_of_day.h"

namespace orvane {

TerminalDevice::TerminalDevice()
    : start_(std::chrono::steady_clock::now()), start_time_of_day_(local_time_of_day()) {}

double TerminalDevice::now() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

double TerminalDevice::read_time(const Screen&, DeviceAnswer&) {
  return now();
}

void TerminalDevice::sleep_until(double until) {
  std::fflush(stdout);
  const double rest = until - now();
  if (rest > 0) std::this_thread::sleep_for(std::chrono::duration<double>(rest));
}

void TerminalDevice::wait_for_input(WaitKind kind, double until, const Screen&,
                                    DeviceAnswer& answer) {
  if (kind == WaitKind::rest && until < 0) return;
  // No key ever comes from here: a wait without end is the end.
  if (until < 0) {
    std::fflush(stdout);
    answer.end_status = 0;
    return;
  }
  // An idle wait, or a lock wait for another game's save: until its end.
  sleep_until(until);
}

void TerminalDevice::wait_for_tick(double next_tick, const Screen&, DeviceAnswer&) {
  sleep_until(next_tick);
}

void TerminalDevice::text_printed(std::string_view text, bool end_line) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (end_line) std::fputc('\n', stdout);
}

int TerminalDevice::shut_down(int status, const Screen&) {
  std::fflush(stdout);
  return status;
}

}  // namespace orvane
