#pragma once
// The terminal as a PC without graphics: text mode only, and what the program
// prints goes to standard output. The game reads no key there: without
// graphics it shows why it cannot run, and ends.

#include <chrono>

#include "platform/device.h"

namespace orvane {

class TerminalDevice : public Device {
 public:
  TerminalDevice();

  bool offers_mode(int16_t mode) override { return mode == 0; }
  bool offers_80_columns_in_mode_1() override { return false; }
  double start_time_of_day() override { return start_time_of_day_; }
  double read_time(const Screen& picture, DeviceAnswer& answer) override;
  void collect_input(const Screen&, DeviceAnswer&) override {}
  void wait_for_input(WaitKind kind, double until, const Screen& picture,
                      DeviceAnswer& answer) override;
  void wait_for_tick(double next_tick, const Screen& picture, DeviceAnswer& answer) override;
  void present(const Screen&, DeviceAnswer&) override {}
  void text_printed(std::string_view text, bool end_line) override;
  int shut_down(int status, const Screen& picture) override;

 private:
  double now() const;
  // Sleeps until `until` seconds since start.
  void sleep_until(double until);

  std::chrono::steady_clock::time_point start_;
  double start_time_of_day_ = 0;
};

}  // namespace orvane
