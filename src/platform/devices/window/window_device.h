#pragma once
// The game in a window on today's desktop, through SDL2: the picture scaled
// crisply to a 4:3 area, the keyboard as a PC keyboard, and waits that sleep
// until the next tick or key. Alt+Enter switches to full screen and back;
// PrintScreen saves the picture; closing the window, or Ctrl+C in the
// terminal, ends the program at once with status 0. Game controllers, found
// whenever they are plugged in, steer and answer as controller_map.h says.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/device.h"
#include "platform/devices/window/screenshot.h"
#include "platform/devices/window/window_presenter.h"
#include "platform/input/typematic.h"

// SDL's types, declared only: SDL.h stays out of the program's main file.
struct SDL_Window;
struct SDL_KeyboardEvent;
union SDL_Event;

namespace orvane {

// A window device, or nullptr when no display can be opened (the program
// then runs on the terminal, whose adapter has no graphics mode).
std::unique_ptr<Device> open_window_device();

class WindowDevice : public Device {
 public:
  // Only through open_window_device(), once SDL's video has started and a
  // (hidden) window could be made.
  WindowDevice(SDL_Window* window, double time_of_day);
  ~WindowDevice() override;
  WindowDevice(const WindowDevice&) = delete;
  WindowDevice& operator=(const WindowDevice&) = delete;

  bool offers_mode(int16_t mode) override;
  bool offers_80_columns_in_mode_1() override { return true; }
  double start_time_of_day() override { return time_of_day_; }
  double read_time(const Screen& picture, DeviceAnswer& answer) override;
  void collect_input(const Screen& picture, DeviceAnswer& answer) override;
  void wait_for_input(WaitKind kind, double until, const Screen& picture,
                      DeviceAnswer& answer) override;
  void wait_for_tick(double next_tick, const Screen& picture, DeviceAnswer& answer) override;
  void present(const Screen& picture, DeviceAnswer& answer) override;
  bool full_buffer_loses_keys() override { return true; }
  int shut_down(int status, const Screen& picture) override;

  // The window, shown once the program has a picture for it.
  SDL_Window* window() const { return window_; }
  bool shown() const { return shown_; }
  // How many times the picture went to the window.
  uint64_t presents() const { return presenter_ ? presenter_->presents() : 0; }
  // Game controllers open now.
  int controllers() const;

 private:
  // One call from the platform: the picture it shows, the answer being made.
  struct Call {
    const Screen& picture;
    DeviceAnswer& answer;
  };

  double now() const;
  // An event's SDL timestamp as seconds since start.
  double event_time(uint32_t timestamp) const;
  void show_window();
  void handle_events(Call call);
  void handle_event(const SDL_Event& event, Call call);
  void key_pressed(const SDL_KeyboardEvent& key, double time, Call call);
  void text_typed(const char* text, Call call);
  void controller_event(const SDL_Event& event, Call call);
  // The keys of the controllers whose direction changed.
  void steer_pads(Call call);
  void push_repeats(double until, Call call);
  // Sleeps until an event arrives or `deadline` (negative: none), then takes
  // every waiting event. A key arriving ends the sleep when `key_ends_it`.
  void sleep_until(double deadline, bool key_ends_it, Call call);
  // The moment a deferred present falls due, or -1.
  double present_due(const Screen& picture) const;
  void present_if_changed(Call call);
  void toggle_fullscreen();
  // PrintScreen: the picture saved, its name in the answer and, for a few
  // seconds, in the title.
  void save_picture(Call call);
  // The saved name gives way to the game's name once its time is up.
  void update_title();
  // The window and SDL go; once, whichever of shut_down and the destructor
  // comes first.
  void close();

  SDL_Window* window_;
  std::unique_ptr<WindowPresenter> presenter_;
  double time_of_day_;
  uint64_t start_counter_;
  double counter_period_;
  uint32_t start_ticks_;
  double last_pump_ = 0;

  bool shown_ = false;
  bool fullscreen_ = false;
  bool whole_picture_ = true;  // the next present redraws the whole window
  uint64_t shown_generation_ = 0;
  double last_present_ = -1;
  double refresh_interval_ = 1.0 / 60;

  Typematic typematic_;
  // Whose is the text input that comes next.
  enum class TextOwner {
    nobody,     // no key press waits for its text: the desktop composed it (dead keys,
                // compose, input methods) and it is typed
    fresh_key,  // a key press whose character is still to come
    other_key,  // a key the game took as it is, or the desktop's repeat: its text is not
                // typed
  };
  TextOwner text_owner_ = TextOwner::nobody;

  struct Pads;  // the game controllers plugged in
  std::unique_ptr<Pads> pads_;
  WindowTitle title_;
};

}  // namespace orvane
