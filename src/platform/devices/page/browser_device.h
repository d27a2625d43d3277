#pragma once
// The game on a web page: the picture on a canvas, scaled crisply to a 4:3
// area in the page (the page's script does the scaling), the keyboard as a
// PC keyboard through the window's key table and its own repeat, game
// controllers (the Gamepad API) through the window's controller table, the clock
// from the page's monotonic time (standing still while the page is hidden),
// and waits that hand the browser its turn (Emscripten's ASYNCIFY), so the
// tab stays responsive and idle. The score table lives in the browser's
// IndexedDB, read into /orvane; every tab reads it from there before it shows
// or changes it, changes it under a lock that all the tabs share, and every
// save is in storage before the game goes on.
// The rows of the text grid that changed go to the page as they are shown,
// for a screen reader to read.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/input/pad_play.h"
#include "platform/input/typematic.h"

namespace orvane {

// Where the table lives: the game's current directory, and the name of its
// database in the browser.
inline constexpr const char* table_directory = "/orvane";

class BrowserDevice : public Device {
 public:
  // Mounts the table's storage and reads it back from the browser first.
  BrowserDevice();

  bool offers_mode(int16_t mode) override;
  bool offers_80_columns_in_mode_1() override { return true; }
  double start_time_of_day() override { return time_of_day_; }
  double read_time(const Screen& picture, DeviceAnswer& answer) override;
  void collect_input(const Screen& picture, DeviceAnswer& answer) override;
  void wait_for_input(WaitKind kind, double until, const Screen& picture,
                      DeviceAnswer& answer) override;
  void wait_for_tick(double next_tick, const Screen& picture, DeviceAnswer& answer) override;
  void present(const Screen& picture, DeviceAnswer& answer) override;
  // As on the PC, a key pressed while the buffer is full is lost.
  bool full_buffer_loses_keys() override { return true; }
  // A page has nowhere to exit to: the program stays, its last picture on
  // the canvas, once the table is stored and the page has said so.
  int shut_down(int status, const Screen& picture) override;
  // The table is the browser's, shared by every tab of the page: a change
  // holds the tabs' lock, and a save returns once the storage has it.
  bool hold_storage(double seconds) override;
  void let_go_storage() override;
  void refresh_from_storage() override;
  std::string keep_in_storage() override;
  void typing_line(bool typing) override;

 private:
  double now() const;
  // Takes every event the page queued, in order, with the repeats due
  // between them.
  void handle_events(DeviceAnswer& answer);
  void push_repeats(double until, DeviceAnswer& answer);
  // A controller's button or axis changed, or it went away.
  void pad_event(int type, int index, int input, double value, double time, DeviceAnswer& answer);
  // The keys of the controllers whose direction changed.
  void steer_pads(DeviceAnswer& answer);
  // Hands the browser its turn until `deadline` (negative: a while), a key
  // event, or the next repeat or present falling due, whichever is first.
  void sleep_until(double deadline, const Screen& picture, DeviceAnswer& answer);
  double present_due(const Screen& picture) const;
  void present_if_changed(const Screen& picture, DeviceAnswer& answer);
  // Hands the page the text rows that differ from those it was last given.
  void tell_text(const Screen& picture);

  double time_of_day_;
  double start_ms_;  // the page's clock when the program started
  double last_pump_ = 0;
  double last_present_ = -1;
  uint64_t shown_generation_ = 0;
  bool shown_ = false;
  int16_t shown_mode_ = -1;
  Typematic typematic_;
  // Each controller the page has seen, by its place in the page's list.
  std::map<int, PadPlay> pads_;
  // The text rows as the page was last told them.
  std::vector<std::string> told_lines_;
};

}  // namespace orvane
