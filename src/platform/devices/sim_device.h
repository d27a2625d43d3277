#pragma once
// The runner's PC: a simulated adapter, clock and keyboard. Its time is
// simulated and advances only as the program works: 1 ms on every clock
// reading and every keyboard read, and a jump ahead when the program can do
// nothing but wait for a key the script has not yet pressed. Busy counting
// takes no time. The same options and script give the same session, byte for
// byte.

#include <cstdint>
#include <string>

#include "platform/device.h"
#include "platform/formats/key_script.h"

namespace orvane {

struct SimOptions {
  // 9 offers every mode; 2 refuses mode 9; 1 refuses 9 and 2 but has mode 1
  // and its 80-column switch; 0 has no graphics mode.
  int16_t adapter = 9;
  double clock = 43200;  // the time of day at start, in seconds
  KeyScript script;
  double limit = 3600;      // simulated seconds before the session is cut off
  std::string screen_path;  // the last picture, written as the program ends
  std::string text_path;    // the last text grid, likewise
};

// Exit statuses of a session the device ends itself.
inline constexpr int script_ran_out = 3;
inline constexpr int time_limit_reached = 4;

class SimDevice : public Device {
 public:
  explicit SimDevice(SimOptions options);

  bool offers_mode(int16_t mode) override;
  bool offers_80_columns_in_mode_1() override;
  double start_time_of_day() override { return options_.clock; }
  double read_time(const Screen& picture, DeviceAnswer& answer) override;
  void collect_input(const Screen& picture, DeviceAnswer& answer) override;
  void wait_for_input(WaitKind kind, double until, const Screen& picture,
                      DeviceAnswer& answer) override;
  void wait_for_tick(double, const Screen&, DeviceAnswer&) override {}
  void present(const Screen&, DeviceAnswer&) override {}
  bool counting_takes_time() override { return false; }
  int shut_down(int status, const Screen& picture) override;

  // Simulated seconds since start.
  double now() const { return static_cast<double>(time_us_) / 1e6; }

 private:
  // Moves the time on; past the limit, the answer asks to end.
  void advance_to(int64_t time_us, DeviceAnswer& answer);
  // The script's commands whose time has come: keys pressed go into the
  // answer, pictures and text grids are written.
  void run_due_commands(const Screen& picture, DeviceAnswer& answer);
  // The time of the next `wait`; -1 when the script has run out.
  int64_t next_wait_us() const;

  SimOptions options_;
  int64_t time_us_ = 0;
  int64_t limit_us_;
  size_t next_command_ = 0;
};

}  // namespace orvane
