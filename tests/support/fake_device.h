#pragma once
// A device for unit tests: an adapter with a chosen best mode, a clock that
// advances a millisecond on every reading, keys the test queues, and the text
// the program printed. A wait for a key the test did not give asks the
// program to end with status 3; shut_down records the status it was given.

#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/device.h"
#include "platform/pc/adapter.h"
#include "platform/platform.h"

namespace orvane::testing {

class FakeDevice : public Device {
 public:
  // 9 offers every mode; 2 refuses mode 9; 1 refuses 9 and 2; 0 every graphics mode.
  int16_t adapter = 9;
  double time = 0;             // seconds since start
  double time_of_day = 43200;  // at start
  double step = 0.001;         // added by every clock and keyboard reading
  std::deque<PcKey> pending;   // keys the test pressed, delivered by the next keyboard read
  std::string printed;         // everything printed, "\n" for each line end
  int presents = 0;
  std::optional<int> end_with;        // asked for by the next keyboard read
  std::optional<int> shut_down_with;  // the status shut_down was given
  // Called by shut_down, with the status: a death test checks here what the
  // program left behind, and may exit with a status of its own to report it.
  std::function<void(int status)> on_finish;

  void type(std::string_view text) {
    for (char c : text) pending.push_back(PcKey{static_cast<uint8_t>(c), 0});
  }
  void extended(uint8_t scan) { pending.push_back(PcKey{0, scan}); }

  bool offers_mode(int16_t mode) override { return adapter_offers_mode(adapter, mode); }
  bool offers_80_columns_in_mode_1() override {
    return adapter_offers_80_columns_in_mode_1(adapter);
  }
  double start_time_of_day() override { return time_of_day; }
  double read_time(const Screen&, DeviceAnswer&) override { return time += step; }
  void collect_input(const Screen&, DeviceAnswer& answer) override {
    time += step;
    answer.end_status = end_with;
    answer.keys.insert(answer.keys.end(), pending.begin(), pending.end());
    pending.clear();
  }
  void wait_for_input(WaitKind kind, double until, const Screen& picture,
                      DeviceAnswer& answer) override {
    if (kind == WaitKind::rest) {
      // The keys pressed are kept, and the rest lasts its time.
      collect_input(picture, answer);
      if (until > time) time = until;
      return;
    }
    if (kind == WaitKind::lock) {
      // Another game, a real program, holds the file: the wait is real time,
      // and the keys pressed meanwhile arrive; a changed picture is shown.
      present(picture, answer);
      collect_input(picture, answer);
      if (until > time) {
        std::this_thread::sleep_for(std::chrono::duration<double>(until - time));
        time = until;
      }
      return;
    }
    if (pending.empty()) {
      if (until >= 0) {
        time = until;
        return;
      }
      std::fputs("FakeDevice: the program waits for a key the test did not give\n", stderr);
      answer.end_status = 3;
      return;
    }
    collect_input(picture, answer);
  }
  void wait_for_tick(double, const Screen&, DeviceAnswer&) override {}
  // Its time, like the simulated device's, stands still while the program counts.
  bool counting_takes_time() override { return false; }
  void present(const Screen&, DeviceAnswer& answer) override {
    ++presents;
    answer.presented = true;
  }
  void text_printed(std::string_view text, bool end_line) override {
    printed.append(text);
    if (end_line) printed.push_back('\n');
  }
  int shut_down(int status, const Screen&) override {
    shut_down_with = status;
    if (on_finish) on_finish(status);
    return status;
  }
};

// A platform on a fake device, for tests that drive operations directly.
struct FakePc {
  FakeDevice device;
  Platform pc{device};
};

}  // namespace orvane::testing
