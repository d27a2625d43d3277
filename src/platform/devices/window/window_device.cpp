#include "platform/devices/window/window_device.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "platform/devices/window/screenshot.h"
#include "platform/devices/window/window_icon.h"
#include "platform/devices/window/window_keys.h"
#include "platform/input/controller_map.h"
#include "platform/input/key_map.h"
#include "platform/input/pad_play.h"
#include "platform/pc/time_of_day.h"

namespace orvane {

namespace {

// The first window takes this share of the desktop's usable area, at 4:3.
constexpr double first_window_share = 0.85;
constexpr int smallest_window_width = 320, smallest_window_height = 240;
// A program that reads only the clock still hears the window this often.
constexpr double pump_interval = 0.05;
// The longest a wait sleeps before it looks for Ctrl+C.
constexpr double longest_sleep = 0.1;
// A program that stops with an error leaves its message this long on show.
constexpr double failure_shown_for = 15;

// The controller table numbers the buttons and axes as SDL does.
static_assert(pad::a == SDL_CONTROLLER_BUTTON_A && pad::b == SDL_CONTROLLER_BUTTON_B &&
              pad::back == SDL_CONTROLLER_BUTTON_BACK &&
              pad::guide == SDL_CONTROLLER_BUTTON_GUIDE &&
              pad::start == SDL_CONTROLLER_BUTTON_START &&
              pad::d_pad_up == SDL_CONTROLLER_BUTTON_DPAD_UP &&
              pad::d_pad_down == SDL_CONTROLLER_BUTTON_DPAD_DOWN &&
              pad::d_pad_left == SDL_CONTROLLER_BUTTON_DPAD_LEFT &&
              pad::d_pad_right == SDL_CONTROLLER_BUTTON_DPAD_RIGHT &&
              pad::touchpad == SDL_CONTROLLER_BUTTON_TOUCHPAD &&
              pad::button_count == SDL_CONTROLLER_BUTTON_MAX &&
              pad::no_button == SDL_CONTROLLER_BUTTON_INVALID);
static_assert(pad::left_x == SDL_CONTROLLER_AXIS_LEFTX &&
              pad::left_y == SDL_CONTROLLER_AXIS_LEFTY &&
              pad::right_x == SDL_CONTROLLER_AXIS_RIGHTX &&
              pad::trigger_right == SDL_CONTROLLER_AXIS_TRIGGERRIGHT);

}  // namespace

// Each open controller, by its instance id, and where it steers now.
struct WindowDevice::Pads {
  struct Pad {
    SDL_GameController* controller = nullptr;
    PadPlay play;
  };
  std::map<SDL_JoystickID, Pad> open;

  ~Pads() {
    for (auto& [id, pad] : open) SDL_GameControllerClose(pad.controller);
  }
};

namespace {

// Standard error held aside while the video is opened: what SDL and the
// display libraries print there as they look for a display ("XDG_RUNTIME_DIR
// is invalid or not set", and the like) is kept in a file of no name. A
// window that opens passes it on as it was said; a start that finds no
// display drops it, so the terminal shows the game's own line about the
// display alone.
class HeldStandardError {
 public:
  HeldStandardError() {
    held_ = ::memfd_create("orvane-video-messages", MFD_CLOEXEC);
    if (held_ < 0) return;  // then they are said as they come
    std::fflush(stderr);
    original_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (original_ < 0 || ::dup2(held_, STDERR_FILENO) < 0) {
      restore();
      ::close(held_);
      held_ = -1;
    }
  }
  HeldStandardError(const HeldStandardError&) = delete;
  HeldStandardError& operator=(const HeldStandardError&) = delete;
  ~HeldStandardError() { drop(); }

  // The window opened: what was said goes out now.
  void pass_on() {
    if (held_ < 0) return;
    restore();
    char piece[4096];
    for (off_t at = 0;;) {
      const ssize_t got = ::pread(held_, piece, sizeof piece, at);
      if (got <= 0) break;
      at += got;
      for (ssize_t done = 0; done < got;) {
        const ssize_t wrote = ::write(STDERR_FILENO, piece + done, static_cast<size_t>(got - done));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) break;
        done += wrote;
      }
    }
    ::close(held_);
    held_ = -1;
  }

  // No window: what was said goes nowhere.
  void drop() {
    if (held_ < 0) return;
    restore();
    ::close(held_);
    held_ = -1;
  }

 private:
  void restore() {
    if (original_ < 0) return;
    std::fflush(stderr);
    ::dup2(original_, STDERR_FILENO);
    ::close(original_);
    original_ = -1;
  }

  int held_ = -1;
  int original_ = -1;
};

}  // namespace

std::unique_ptr<Device> open_window_device() {
  // The window's own pixels, written by the processor: cheap on any machine,
  // with or without a graphics card, and nothing to set up.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  HeldStandardError said;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return nullptr;
  // Without controllers the game still plays on the keyboard.
  const bool controllers = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  const std::string controllers_error = controllers ? "" : SDL_GetError();
  // Without a desktop SDL falls back on its invisible drivers; a player would
  // see nothing there, so that is no display at all, unless asked for by name
  // (as the tests do).
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool invisible = driver != nullptr && (std::strcmp(driver, "offscreen") == 0 ||
                                               std::strcmp(driver, "dummy") == 0);
  if ((invisible && std::getenv("SDL_VIDEODRIVER") == nullptr) || SDL_GetNumVideoDisplays() < 1) {
    SDL_Quit();
    return nullptr;
  }
  // Made hidden now, so a desktop that refuses windows sends the program to
  // the terminal; shown when the first picture is ready.
  SDL_Window* window = SDL_CreateWindow("Orvane", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        640, 480, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  if (!window) {
    SDL_Quit();
    return nullptr;
  }
  said.pass_on();
  if (!controllers)
    std::fprintf(stderr, "orvane: no game controllers: %s\n", controllers_error.c_str());
  set_window_icon(window);
  return std::make_unique<WindowDevice>(window, local_time_of_day());
}

WindowDevice::WindowDevice(SDL_Window* window, double time_of_day)
    : window_(window),
      presenter_(std::make_unique<WindowPresenter>(window)),
      time_of_day_(time_of_day),
      start_counter_(SDL_GetPerformanceCounter()),
      counter_period_(1.0 / static_cast<double>(SDL_GetPerformanceFrequency())),
      start_ticks_(SDL_GetTicks()) {
  pads_ = std::make_unique<Pads>();
  SDL_SetWindowMinimumSize(window_, smallest_window_width, smallest_window_height);
  SDL_StartTextInput();
}

WindowDevice::~WindowDevice() {
  close();
}

void WindowDevice::close() {
  if (!window_) return;
  presenter_.reset();
  pads_.reset();
  SDL_DestroyWindow(window_);
  window_ = nullptr;
  SDL_Quit();
}

bool WindowDevice::offers_mode(int16_t mode) {
  return is_mode_code(mode);
}

double WindowDevice::event_time(uint32_t timestamp) const {
  // Events from before the device began count as at its start.
  if (static_cast<int32_t>(timestamp - start_ticks_) < 0) return 0;
  return std::min(static_cast<double>(timestamp - start_ticks_) / 1000, now());
}

double WindowDevice::now() const {
  return static_cast<double>(SDL_GetPerformanceCounter() - start_counter_) * counter_period_;
}

double WindowDevice::read_time(const Screen& picture, DeviceAnswer& answer) {
  const double t = now();
  if (t - last_pump_ >= pump_interval) handle_events({picture, answer});
  return t;
}

void WindowDevice::collect_input(const Screen& picture, DeviceAnswer& answer) {
  handle_events({picture, answer});
}

void WindowDevice::present(const Screen& picture, DeviceAnswer& answer) {
  handle_events({picture, answer});
  if (answer.end_status) return;
  present_if_changed({picture, answer});
}

void WindowDevice::wait_for_input(WaitKind kind, double until, const Screen& picture,
                                  DeviceAnswer& answer) {
  const Call call{picture, answer};
  handle_events(call);
  if (answer.end_status) return;
  // Nobody can press a key for a window that is not there.
  if (kind == WaitKind::key && !shown_) show_window();
  present_if_changed(call);
  if (kind == WaitKind::rest) {
    // The keys pressed meanwhile are kept, and the rest goes on.
    while (until >= 0 && !answer.end_status && now() < until) sleep_until(until, false, call);
    return;
  }
  // An idle wait and a lock wait alike end at `until` or with the first key
  // (Esc, at a lock wait, offers to give the save up).
  if (answer.keys.empty()) sleep_until(until, true, call);
}

void WindowDevice::wait_for_tick(double next_tick, const Screen& picture, DeviceAnswer& answer) {
  const Call call{picture, answer};
  handle_events(call);
  if (answer.end_status) return;
  present_if_changed(call);
  sleep_until(next_tick, true, call);
}

// ---- Waiting --------------------------------------------------------------------

double WindowDevice::present_due(const Screen& picture) const {
  if (!shown_ || (picture.generation == shown_generation_ && !whole_picture_)) return -1;
  return last_present_ + refresh_interval_;
}

void WindowDevice::sleep_until(double deadline, bool key_ends_it, Call call) {
  for (const double moment : {typematic_.next_repeat().value_or(-1), present_due(call.picture),
                              title_.changes_back_at()}) {
    if (moment >= 0 && (deadline < 0 || moment < deadline)) deadline = moment;
  }
  for (;;) {
    const double left = deadline < 0 ? longest_sleep : deadline - now();
    if (left <= 0) break;
    // Rounded up: waking a moment early would only spin. A signal does not
    // wake SDL's wait, so it is looked for at least every longest_sleep.
    SDL_Event event;
    const double sleep = std::min(left, longest_sleep);
    if (SDL_WaitEventTimeout(&event, static_cast<int>(std::ceil(sleep * 1000)))) {
      push_repeats(event_time(event.common.timestamp), call);
      handle_event(event, call);
      break;
    }
    handle_events(call);
    if (call.answer.end_status || (key_ends_it && !call.answer.keys.empty())) break;
  }
  handle_events(call);
  if (call.answer.end_status) return;
  const double due = present_due(call.picture);
  if (due >= 0 && now() >= due) present_if_changed(call);
}

// ---- Events ---------------------------------------------------------------------

void WindowDevice::handle_events(Call call) {
  last_pump_ = now();
  SDL_Event event;
  // After a wish to end, nothing more is heard.
  while (!call.answer.end_status && SDL_PollEvent(&event)) {
    // Repeats that fell due before this event come before it.
    push_repeats(event_time(event.common.timestamp), call);
    handle_event(event, call);
  }
  steer_pads(call);
  if (!call.answer.end_status) push_repeats(now(), call);
  update_title();
}

void WindowDevice::push_repeats(double until, Call call) {
  while (const auto key = typematic_.due(until)) call.answer.keys.push_back(*key);
}

void WindowDevice::handle_event(const SDL_Event& event, Call call) {
  switch (event.type) {
    case SDL_QUIT:  // the window closed, or Ctrl+C (SIGINT) in the terminal
      call.answer.end_status = 0;
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          call.answer.end_status = 0;
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
          whole_picture_ = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          typematic_.release_all();
          text_owner_ = TextOwner::nobody;
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN:
      // The desktop's repeat is not the PC's; the typematic makes the repeats.
      if (event.key.repeat) {
        text_owner_ = TextOwner::other_key;
        break;
      }
      key_pressed(event.key, event_time(event.key.timestamp), call);
      break;
    case SDL_KEYUP:
      typematic_.released(held_key(window_key(event.key.keysym.scancode)));
      // A key's text comes before it is let go: what follows is not its.
      text_owner_ = TextOwner::nobody;
      break;
    case SDL_TEXTINPUT:
      text_typed(event.text.text, call);
      break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
      controller_event(event, call);
      break;
    default:
      break;
  }
}

// ---- Game controllers -----------------------------------------------------------

int WindowDevice::controllers() const {
  return pads_ ? static_cast<int>(pads_->open.size()) : 0;
}

void WindowDevice::controller_event(const SDL_Event& event, Call call) {
  if (!pads_) return;
  const double time = event_time(event.common.timestamp);
  if (event.type == SDL_CONTROLLERDEVICEADDED) {
    // Those plugged in at the start come this way too.
    if (SDL_GameController* c = SDL_GameControllerOpen(event.cdevice.which)) {
      const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
      if (pads_->open.count(id) != 0) {
        SDL_GameControllerClose(c);  // it was open already
      } else {
        pads_->open[id].controller = c;
      }
    }
    return;
  }
  if (event.type == SDL_CONTROLLERDEVICEREMOVED) {
    const auto pad = pads_->open.find(event.cdevice.which);
    if (pad == pads_->open.end()) return;
    pad_gone(static_cast<int>(pad->first), typematic_);
    SDL_GameControllerClose(pad->second.controller);
    pads_->open.erase(pad);
    return;
  }
  const SDL_JoystickID id =
      event.type == SDL_CONTROLLERAXISMOTION ? event.caxis.which : event.cbutton.which;
  const auto found = pads_->open.find(id);
  if (found == pads_->open.end()) return;
  PadPlay& pad = found->second.play;
  if (event.type == SDL_CONTROLLERAXISMOTION) {
    pad_axis(pad, event.caxis.axis, event.caxis.value, time);
  } else {
    pad_button(pad, static_cast<int>(id), event.cbutton.button,
               event.type == SDL_CONTROLLERBUTTONDOWN, time, typematic_, call.answer.keys);
  }
}

void WindowDevice::steer_pads(Call call) {
  if (!pads_) return;
  // Only once every event that came together is heard.
  for (auto& [id, pad] : pads_->open)
    steer_pad(pad.play, static_cast<int>(id), typematic_, call.answer.keys);
}

void WindowDevice::key_pressed(const SDL_KeyboardEvent& key, double time, Call call) {
  const Key pressed = window_key(key.keysym.scancode);
  const KeyMeaning meaning =
      map_key(pressed, window_modifiers(key.keysym.mod), window_layout_letter(key.keysym.sym));
  // A modifier held for a composed letter claims no text of its own.
  if (meaning.action == KeyAction::text) {
    text_owner_ = TextOwner::fresh_key;
  } else if (!is_modifier_or_lock(pressed)) {
    text_owner_ = TextOwner::other_key;
  }
  switch (meaning.action) {
    case KeyAction::pc_key:
      call.answer.keys.push_back(meaning.key);
      typematic_.pressed(held_key(pressed), meaning.key, time);
      break;
    case KeyAction::text:
      typematic_.pressed(held_key(pressed), std::nullopt, time);
      break;
    case KeyAction::none:
      // As on the PC, any other key pressed ends the repeat of the last.
      typematic_.pressed(held_key(pressed), std::nullopt, time);
      break;
    case KeyAction::toggle_fullscreen:
      typematic_.release_all();
      toggle_fullscreen();
      break;
    case KeyAction::screenshot:
      typematic_.release_all();
      save_picture(call);
      break;
  }
}

void WindowDevice::text_typed(const char* text, Call call) {
  // The desktop's repeats come as text too, and so may the character of a
  // key the game took as it is: neither is typed again. Text that follows no
  // key press (a letter composed from a dead key, a compose sequence or an
  // input method) is typed like any other, in the PC's code page, where it
  // has the letter.
  const TextOwner owner = text_owner_;
  text_owner_ = TextOwner::nobody;
  if (owner == TextOwner::other_key) return;
  const std::string codes = pc_characters(text);
  for (char c : codes) call.answer.keys.push_back(PcKey{static_cast<uint8_t>(c), 0});
  if (owner == TextOwner::fresh_key && codes.size() == 1) {
    typematic_.typed(PcKey{static_cast<uint8_t>(codes[0]), 0});
  }
}

// ---- The window's own keys ------------------------------------------------------

void WindowDevice::toggle_fullscreen() {
  if (!shown_) return;
  fullscreen_ = !fullscreen_;
  if (SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    fullscreen_ = !fullscreen_;
    std::fprintf(stderr, "orvane: cannot switch the screen: %s\n", SDL_GetError());
  }
  whole_picture_ = true;
}

void WindowDevice::save_picture(Call call) {
  const Screen& picture = call.picture;
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::current_path(ec);
  const auto name = next_screenshot_name(ec ? std::filesystem::path(".") : here);
  if (!name) {
    std::fputs("orvane: no free name for the picture (orvane-001.png to orvane-999.png)\n", stderr);
    return;
  }
  std::string error;
  if (!write_screenshot_png(picture, name->string(), error)) {
    std::fprintf(stderr, "orvane: cannot save %s: %s\n", name->c_str(), error.c_str());
    return;
  }
  const std::string saved = name->filename().string();
  call.answer.pictures_saved.push_back(saved);
  title_.picture_saved(saved, now());
  SDL_SetWindowTitle(window_, title_.text().c_str());
}

void WindowDevice::update_title() {
  if (title_.update(now())) SDL_SetWindowTitle(window_, title_.text().c_str());
}

// ---- Presenting -----------------------------------------------------------------

void WindowDevice::show_window() {
  SDL_Rect usable{0, 0, 1024, 768};
  const int display = std::max(SDL_GetWindowDisplayIndex(window_), 0);
  if (SDL_GetDisplayUsableBounds(display, &usable) != 0) SDL_GetDisplayBounds(display, &usable);
  const PixelRect first = picture_area(static_cast<int>(usable.w * first_window_share),
                                       static_cast<int>(usable.h * first_window_share));
  SDL_SetWindowSize(window_, std::max(first.x1 - first.x0, smallest_window_width),
                    std::max(first.y1 - first.y0, smallest_window_height));
  const auto centred =
      static_cast<int>(SDL_WINDOWPOS_CENTERED_MASK | static_cast<unsigned>(display));
  SDL_SetWindowPosition(window_, centred, centred);
  SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
  SDL_DisplayMode desktop;
  if (SDL_GetDesktopDisplayMode(display, &desktop) == 0 && desktop.refresh_rate > 0) {
    refresh_interval_ = 1.0 / desktop.refresh_rate;
  }
  shown_ = true;
  whole_picture_ = true;
}

void WindowDevice::present_if_changed(Call call) {
  const Screen& screen = call.picture;
  // The window appears with the first graphics picture, not before the
  // program knows it can run.
  if (!shown_) {
    if (screen.info.mode == 0) return;
    show_window();
  }
  if (screen.generation == shown_generation_ && !whole_picture_) return;
  const double t = now();
  // At most once a display refresh: the waits come back for what is left.
  if (last_present_ >= 0 && t < last_present_ + refresh_interval_) return;
  if (presenter_->present(screen, whole_picture_)) {
    whole_picture_ = false;
    shown_generation_ = screen.generation;
    call.answer.presented = true;
  }
  last_present_ = t;
}

// ---- The end --------------------------------------------------------------------

int WindowDevice::shut_down(int status, const Screen& picture) {
  if (shown_) {
    DeviceAnswer last;
    const Call call{picture, last};
    last_present_ = -1;
    present_if_changed(call);
    // A program stopped by a failure leaves its message up for a while, or
    // until a key or the window's closing.
    if (status != 0) {
      const double until = now() + failure_shown_for;
      SDL_Event event;
      while (now() < until) {
        if (!SDL_WaitEventTimeout(&event, 100)) continue;
        if (event.type == SDL_QUIT || event.type == SDL_KEYDOWN ||
            (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
          break;
        }
        if (event.type == SDL_WINDOWEVENT) {
          whole_picture_ = true;
          last_present_ = -1;
          present_if_changed(call);
        }
      }
    }
  }
  close();
  return status;
}

}  // namespace orvane
