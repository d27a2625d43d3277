// A gamepad plays a whole session: SDL's virtual game controller, plugged in
// while the game runs, steers a run with its d-pad and stick, abandons it
// with Back, answers "no more runs" with B and turns the pages with any
// button; the name is typed on the keyboard. The session is recorded, and
// its replay in the runner shows what the pad did to the run.
//
// The game runs in a child process on SDL's offscreen video, and the pad's
// player is a device between the game and the window: it reads the screen
// the program hands over and moves the virtual pad's buttons and stick.

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "flow/program.h"
#include "platform/devices/recording_device.h"
#include "platform/devices/window/window_device.h"
#include "platform/platform.h"
#include "support/runner.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using testing::read_file;
using testing::TempDir;

bool shows(const Screen& picture, const std::string& text) {
  for (const std::string& line : picture.text_lines()) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

// Plays the pad by what the screen shows; passes every call on to the window.
class PadPlayer : public Device {
 public:
  PadPlayer(WindowDevice& window) : window_(window) {}

  bool offers_mode(int16_t mode) override { return window_.offers_mode(mode); }
  bool offers_80_columns_in_mode_1() override { return window_.offers_80_columns_in_mode_1(); }
  double start_time_of_day() override { return window_.start_time_of_day(); }
  double read_time(const Screen& p, DeviceAnswer& a) override {
    play(p);
    return window_.read_time(p, a);
  }
  void collect_input(const Screen& p, DeviceAnswer& a) override {
    play(p);
    window_.collect_input(p, a);
  }
  void wait_for_input(WaitKind kind, double until, const Screen& p, DeviceAnswer& a) override {
    play(p);
    // Short waits, so the player looks again soon.
    DeviceAnswer time;
    const double bound = window_.read_time(p, time) + 0.05;
    a.keys.insert(a.keys.end(), time.keys.begin(), time.keys.end());
    window_.wait_for_input(kind == WaitKind::rest ? kind : WaitKind::idle,
                           until >= 0 && until < bound ? until : bound, p, a);
  }
  void wait_for_tick(double next, const Screen& p, DeviceAnswer& a) override {
    play(p);
    window_.wait_for_tick(next, p, a);
  }
  void present(const Screen& p, DeviceAnswer& a) override {
    play(p);
    window_.present(p, a);
  }
  bool full_buffer_loses_keys() override { return window_.full_buffer_loses_keys(); }
  int shut_down(int status, const Screen& p) override { return window_.shut_down(status, p); }

 private:
  // A step of the player: when it may come (seconds after the step before),
  // and what it does.
  struct Step {
    double after;
    std::function<bool(const Screen&)> ready;
    std::function<void()> act;
  };

  void button(SDL_GameControllerButton b, bool down) {
    SDL_JoystickSetVirtualButton(pad_, b, down ? 1 : 0);
  }
  void stick(int16_t x) { SDL_JoystickSetVirtualAxis(pad_, SDL_CONTROLLER_AXIS_LEFTX, x); }
  static void key(SDL_Scancode scancode, SDL_Keycode keycode, const char* text) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = keycode;
    SDL_PushEvent(&e);
    if (text != nullptr) {
      SDL_Event t{};
      t.type = SDL_TEXTINPUT;
      SDL_strlcpy(t.text.text, text, sizeof t.text.text);
      SDL_PushEvent(&t);
    }
    SDL_Event up = e;
    up.type = SDL_KEYUP;
    up.key.state = SDL_RELEASED;
    SDL_PushEvent(&up);
  }
  // A press and, a moment later, the release.
  std::vector<Step> tap(SDL_GameControllerButton b, std::function<bool(const Screen&)> ready) {
    return {{0.1, std::move(ready), [this, b] { button(b, true); }},
            {0.1, nullptr, [this, b] { button(b, false); }}};
  }

  void play(const Screen& picture) {
    const double t = static_cast<double>(SDL_GetTicks64()) / 1000;
    if (steps_.empty()) plan();
    if (next_ >= steps_.size() || t < last_ + steps_[next_].after) return;
    if (steps_[next_].ready && !steps_[next_].ready(picture)) return;
    steps_[next_].act();
    last_ = t;
    ++next_;
  }

  void plan() {
    const auto in_run = [](const Screen& p) { return shows(p, "Press ESC to stop present run"); };
    const auto asked = [](const Screen& p) { return shows(p, "ESC pressed.  Start new run?"); };
    const auto any_key = [](const Screen& p) {
      return shows(p, "ress any key to continue") || shows(p, "Press any key to exit");
    };
    steps_ = {
        // Plugged in once the run is on.
        {0, in_run,
         [this] {
           const int index =
               SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                         SDL_CONTROLLER_BUTTON_MAX, 0);
           pad_ = SDL_JoystickOpen(index);
         }},
        // Up and right on the d-pad, held: a press, then the repeat.
        {0.3, nullptr,
         [this] {
           button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
           button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
         }},
        {1.0, nullptr,
         [this] {
           button(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
           button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
         }},
        // The stick pushed left, briefly.
        {0.3, nullptr, [this] { stick(-32000); }},
        {0.25, nullptr, [this] { stick(0); }},
    };
    for (auto part :
         {tap(SDL_CONTROLLER_BUTTON_BACK, nullptr), tap(SDL_CONTROLLER_BUTTON_B, asked)}) {
      steps_.insert(steps_.end(), part.begin(), part.end());
    }
    // The name, on the keyboard.
    steps_.push_back({0.2, [](const Screen& p) { return shows(p, "PRESS RETURN TO IGNORE"); },
                      [] {
                        key(SDL_SCANCODE_P, SDLK_p, "P");
                        key(SDL_SCANCODE_A, SDLK_a, "a");
                        key(SDL_SCANCODE_D, SDLK_d, "d");
                        key(SDL_SCANCODE_RETURN, SDLK_RETURN, nullptr);
                      }});
    // The table, and the two closing pages.
    for (auto b :
         {SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, SDL_CONTROLLER_BUTTON_A}) {
      const std::vector<Step> part = tap(b, any_key);
      steps_.insert(steps_.end(), part.begin(), part.end());
      steps_.back().after = 0.3;
    }
  }

  WindowDevice& window_;
  SDL_Joystick* pad_ = nullptr;
  std::vector<Step> steps_;
  size_t next_ = 0;
  double last_ = 0;
};

TEST(VirtualPad, PlaysAWholeRunAndTheSessionReplays) {
  TempDir dir;
  const pid_t child = fork();
  if (child == 0) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // The offscreen window never has the keyboard's focus.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    alarm(120);
    std::unique_ptr<Device> window = open_window_device();
    if (!window) _exit(77);
    PadPlayer player(static_cast<WindowDevice&>(*window));
    std::FILE* out = std::fopen("pad.orv", "wb");
    RecordingDevice recording(player, out, "pad.orv", "pad", std::nullopt, [] { return 0.0; });
    Platform pc(recording);
    run_program(pc);
  }
  int raw = 0;
  ASSERT_EQ(waitpid(child, &raw, 0), child);
  ASSERT_TRUE(WIFEXITED(raw)) << "signal " << WTERMSIG(raw);
  if (WEXITSTATUS(raw) == 77) GTEST_SKIP() << "no SDL offscreen video here";
  ASSERT_EQ(WEXITSTATUS(raw), 0) << read_file("pad.orv").substr(0, 400);
  EXPECT_EQ(read_file("ORVSA$4.DAT"), "\"Pad" + std::string(27, ' ') + "\",1,0,0\r\n");

  // What the pad did, as the run took it.
  const std::string command = std::string("'") + ORVANE_HEADLESS +
                              "' --replay pad.orv --trace pad.trace >pad.out 2>pad.err";
  const int replayed = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(replayed));
  EXPECT_EQ(WEXITSTATUS(replayed), 0) << read_file("pad.err");
  std::vector<int> steering;
  bool escaped = false;
  std::istringstream lines(read_file("pad.trace"));
  for (std::string line; std::getline(lines, line);) {
    if (testing::trace_event(line) == "escape") escaped = true;
    const std::string command_field = testing::trace_field(line, "steer_command");
    if (!command_field.empty() && command_field != "0")
      steering.push_back(std::stoi(command_field));
  }
  EXPECT_TRUE(escaped);
  // The d-pad's up and right, pressed and repeating, then the stick's left.
  ASSERT_GE(steering.size(), 5u);
  EXPECT_EQ(steering.front(), 2);
  EXPECT_GE(std::count(steering.begin(), steering.end(), 2), 4);
  EXPECT_EQ(steering.back(), 5);
  EXPECT_EQ(std::count_if(steering.begin(), steering.end(), [](int c) { return c != 2 && c != 5; }),
            0);
}

}  // namespace
}  // namespace orvane
