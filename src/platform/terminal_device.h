#pragma once
// The terminal as a PC without graphics: text mode only, what the program
// prints goes to standard output, and keys come from standard input.

#include <termios.h>

#include <chrono>
#include <deque>

#include "platform/device.h"

namespace orvane {

class TerminalDevice : public Device {
 public:
  TerminalDevice();
  ~TerminalDevice() override;
  TerminalDevice(const TerminalDevice&) = delete;
  TerminalDevice& operator=(const TerminalDevice&) = delete;

  bool offers_mode(int16_t mode) override { return mode == 0; }
  bool offers_80_columns_in_mode_1() override { return false; }
  double start_time_of_day() override { return start_time_of_day_; }
  double read_time() override;
  void collect_keys() override;
  void wait_for_input(WaitKind kind, double until) override;
  void wait_for_tick(double next_tick) override;
  void present() override {}
  void text_printed(std::string_view text, bool end_line) override;
  [[noreturn]] void finish(int status) override;

 private:
  // Reads what standard input holds, waiting at most `timeout_ms` (-1: no bound).
  void read_input(int timeout_ms);
  void restore_terminal();

  std::chrono::steady_clock::time_point start_;
  double start_time_of_day_ = 0;
  std::deque<PcKey> pending_;
  bool end_of_input_ = false;
  bool terminal_changed_ = false;
  termios saved_{};
};

}  // namespace orvane
