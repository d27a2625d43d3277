#pragma once
// A device for unit tests: an adapter with a chosen best mode, a clock that
// advances a millisecond on every reading, keys the test queues, and the text
// the program printed. Ending the program exits the test process with its
// status, so tests of an ending use death tests.

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "platform/device.h"
#include "platform/key_buffer.h"
#include "platform/platform.h"

namespace orvane::testing {

class FakeDevice : public Device {
 public:
  // 9 offers every mode; 2 refuses mode 9; 1 refuses 9 and 2; 0 every graphics mode.
  int16_t adapter = 9;
  double time = 0;             // seconds since start
  double time_of_day = 43200;  // at start
  double step = 0.001;         // added by every clock and keyboard reading
  std::deque<PcKey> pending;   // keys not yet in the buffer
  std::string printed;         // everything printed, "\n" for each line end
  int presents = 0;
  // Called as the program ends, before the process exits with `status`: a
  // death test checks here what the program left behind, and may exit with a
  // status of its own to report it.
  std::function<void(int status)> on_finish;

  void type(std::string_view text) {
    for (char c : text) pending.push_back(PcKey{static_cast<uint8_t>(c), 0});
  }
  void extended(uint8_t scan) { pending.push_back(PcKey{0, scan}); }

  bool offers_mode(int16_t mode) override {
    switch (mode) {
      case 9:
        return adapter >= 9;
      case 2:
        return adapter >= 2;
      case 1:
        return adapter >= 1;
      case 0:
        return true;
      default:
        return false;
    }
  }
  bool offers_80_columns_in_mode_1() override { return adapter >= 1; }
  double start_time_of_day() override { return time_of_day; }
  double read_time() override { return time += step; }
  void collect_keys() override {
    time += step;
    while (!pending.empty() && !pc_->keys.full()) {
      pc_->keys.push(pending.front());
      pending.pop_front();
    }
  }
  void wait_for_input(WaitKind, double until) override {
    if (pending.empty()) {
      if (until >= 0) {
        time = until;
        return;
      }
      std::fputs("FakeDevice: the program waits for a key the test did not give\n", stderr);
      std::_Exit(3);
    }
    collect_keys();
  }
  void wait_for_tick(double) override {}
  // Its time, like the simulated device's, stands still while the program counts.
  bool counting_takes_time() override { return false; }
  void present() override { ++presents; }
  void text_printed(std::string_view text, bool end_line) override {
    printed.append(text);
    if (end_line) printed.push_back('\n');
  }
  [[noreturn]] void finish(int status) override {
    if (on_finish) on_finish(status);
    std::fflush(nullptr);
    std::_Exit(status);
  }
};

// A platform on a fake device, for tests that drive operations directly.
struct FakePc {
  FakeDevice device;
  Platform pc{device};
};

}  // namespace orvane::testing
