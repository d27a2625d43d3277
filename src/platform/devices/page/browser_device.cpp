#include "platform/devices/page/browser_device.h"

#include <emscripten.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/key_code_names.h"
#include "platform/input/key_map.h"
#include "platform/pc/code_page_437.h"
#include "platform/pc/record_text.h"
#include "platform/pc/time_of_day.h"

// ---- The page's side -------------------------------------------------------------
// Short calls into the page's script (web/orvane-page.js), which keeps the
// canvas, the key events and the table's storage.

// clang-format off
// The page's clock, which stands still while the page is hidden.
EM_JS(double, web_now_ms, (), { return Module.orvanePage.now(); });

// The table's directory lives in memory; the page keeps its files in the
// browser's storage and reads them back into it first.
EM_ASYNC_JS(void, web_mount_table, (const char* directory), {
  const path = UTF8ToString(directory);
  FS.mkdir(path);
  await Module.orvanePage.tableMounted(FS, path);
});

// The lock that every tab of the page takes for a change of the table; 1 once
// held (and the table read back from storage), 0 if another tab held it for
// all of `ms`.
EM_ASYNC_JS(int, web_hold_table, (double ms), {
  return (await Module.orvanePage.holdTable(ms)) ? 1 : 0;
});
EM_JS(void, web_let_go_table, (), { Module.orvanePage.letGoTable(); });
EM_ASYNC_JS(void, web_refresh_table, (), { await Module.orvanePage.refreshTable(); });
// Returns once the browser's storage keeps the table; why it cannot, if not.
EM_ASYNC_JS(void, web_keep_table, (char* refused, int size), {
  stringToUTF8(await Module.orvanePage.keepTable(), refused, size);
});

EM_JS(void, web_typing_line, (int typing), { Module.orvanePage.typingLine(typing !== 0); });

EM_ASYNC_JS(void, web_sleep, (double ms), { await Module.orvanePage.sleep(ms); });
// A while of the page's own time, hidden or not.
EM_ASYNC_JS(void, web_rest, (double ms), { await Module.orvanePage.rest(ms); });

// The page learns the number of a key the game knows by its KeyboardEvent.code.
EM_JS(void, web_learn_key, (const char* code, int key), {
  Module.orvanePage.learnKey(UTF8ToString(code), key);
});

// The oldest queued event: 0 none, 1 key down, 2 key up, 3 the page lost the
// keyboard; out: the game's key, action, character code, scan code, time (ms).
// Or a game controller's: 4 button down, 5 button up, 6 axis moved, 7 the
// controller went away; out: the controller's index, the button's or axis's
// index in the standard layout, the axis's value, -, time (ms).
EM_JS(int, web_take_event, (double* out, char* text, int text_size), {
  const e = Module.orvanePage.takeEvent();
  if (!e) return 0;
  HEAPF64[(out >> 3) + 0] = e.key || 0;
  HEAPF64[(out >> 3) + 1] = e.action || 0;
  HEAPF64[(out >> 3) + 2] = e.code || 0;
  HEAPF64[(out >> 3) + 3] = e.scan || 0;
  HEAPF64[(out >> 3) + 4] = e.time || 0;
  stringToUTF8(e.text || "", text, text_size);
  return e.type;
});

EM_JS(void, web_present, (const uint8_t* pixels, int width, int height, int x0, int y0, int x1,
                          int y1, const uint8_t* colours, int colour_count, int whole), {
  Module.orvanePage.present(HEAPU8.subarray(pixels, pixels + width * height), width, height,
                            x0, y0, x1, y1, HEAPU8.subarray(colours, colours + colour_count * 3),
                            whole !== 0);
});

// A row of the text grid (1 to 25) now reads `line` (UTF-8, trailing
// blanks cut); the page's reader speaks it.
EM_JS(void, web_text_line, (int row, const char* line), {
  if (Module.orvanePage.textLine) Module.orvanePage.textLine(row, UTF8ToString(line));
});

// The program has ended: the page stores the table, says so and offers
// another game; the program itself waits for ever.
EM_ASYNC_JS(void, web_game_ended, (int status), {
  await Module.orvanePage.ended(status);
  await new Promise(() => {});
});
// clang-format on

// What a key of the page means to the game, asked by the page as the key
// goes down (so it knows which keys to keep from the browser): the action in
// bits 16 and up, the character code in bits 8 to 15, the scan code below.
extern "C" int orvane_key_meaning(int key, int layout_letter, int modifiers);
extern "C" EMSCRIPTEN_KEEPALIVE int orvane_key_meaning(int key, int layout_letter, int modifiers) {
  const orvane::KeyMeaning meaning =
      orvane::map_key(static_cast<orvane::Key>(key), static_cast<uint16_t>(modifiers),
                      static_cast<char>(layout_letter));
  return (static_cast<int>(meaning.action) << 16) | (meaning.key.code << 8) | meaning.key.scan;
}

// Whether bytes offered as a table would load: the rows the game would read,
// or -1 and the game's message for the first field it could not read, as
// "text: cause".
extern "C" int orvane_check_table(const char* bytes, int size, char* message, int message_size);
extern "C" EMSCRIPTEN_KEEPALIVE int orvane_check_table(const char* bytes, int size, char* message,
                                                       int message_size) {
  const std::string_view all(bytes, static_cast<size_t>(std::max(size, 0)));
  orvane::FieldReader reader{orvane::file_data(all)};
  int rows = 0;
  orvane::ReadFailure failure;
  // The game reads ten rows at most, and nothing after them.
  constexpr int rows_read = 10;
  while (!reader.at_end() && rows < rows_read && !failure.failed()) {
    std::string name;
    int16_t count = 0;
    float percentage = 0;
    failure = orvane::read_text_field(reader, name, 30);
    if (!failure.failed()) failure = orvane::read_integer_field(reader, count);
    if (!failure.failed()) failure = orvane::read_integer_field(reader, count);
    if (!failure.failed()) failure = orvane::read_real_field(reader, percentage);
    ++rows;
  }
  if (!failure.failed()) return rows;
  const std::string text = failure.text + (failure.cause.empty() ? "" : ": " + failure.cause);
  if (message_size > 0) {
    const size_t n = std::min(text.size(), static_cast<size_t>(message_size - 1));
    std::copy_n(text.data(), n, message);
    message[n] = 0;
  }
  return -1;
}

namespace orvane {

namespace {

// A text row of the PC's characters as the page reads it.
std::string utf8_line(const std::string& line) {
  std::string out;
  for (const char c : line) {
    const uint32_t u = cp437_to_unicode[static_cast<uint8_t>(c)];
    if (u < 0x80) {
      out.push_back(static_cast<char>(u));
    } else if (u < 0x800) {
      out.push_back(static_cast<char>(0xc0 | (u >> 6)));
      out.push_back(static_cast<char>(0x80 | (u & 0x3f)));
    } else {
      out.push_back(static_cast<char>(0xe0 | (u >> 12)));
      out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3f)));
      out.push_back(static_cast<char>(0x80 | (u & 0x3f)));
    }
  }
  return out;
}

// A program that reads only the clock still hears the page this often.
constexpr double pump_interval = 0.05;
// The picture goes to the canvas at most this often; the browser shows it
// at its next refresh anyway.
constexpr double present_interval = 1.0 / 60;
// The longest one sleep lasts when nothing else bounds it.
constexpr double longest_sleep = 1.0;

// The page's events, as its script numbers them.
namespace event {
enum Type {
  no_event = 0,
  key_down = 1,
  key_up = 2,
  keyboard_lost = 3,
  pad_button_down = 4,
  pad_button_up = 5,
  pad_axis = 6,
  pad_gone = 7,
};
}  // namespace event

}  // namespace

BrowserDevice::BrowserDevice() : time_of_day_(local_time_of_day()), start_ms_(web_now_ms()) {
  for (const KeyCodeName& name : key_code_names()) {
    web_learn_key(std::string(name.code).c_str(), static_cast<int>(name.key));
  }
  web_mount_table(table_directory);
  if (::chdir(table_directory) != 0) std::perror("orvane: the table's directory");
  last_pump_ = now();
}

bool BrowserDevice::offers_mode(int16_t mode) {
  return is_mode_code(mode);
}

double BrowserDevice::now() const {
  return (web_now_ms() - start_ms_) / 1000;
}

double BrowserDevice::read_time(const Screen&, DeviceAnswer& answer) {
  const double t = now();
  if (t - last_pump_ >= pump_interval) handle_events(answer);
  return t;
}

void BrowserDevice::collect_input(const Screen&, DeviceAnswer& answer) {
  handle_events(answer);
}

void BrowserDevice::present(const Screen& picture, DeviceAnswer& answer) {
  handle_events(answer);
  present_if_changed(picture, answer);
}

void BrowserDevice::wait_for_input(WaitKind kind, double until, const Screen& picture,
                                   DeviceAnswer& answer) {
  handle_events(answer);
  present_if_changed(picture, answer);
  if (kind == WaitKind::rest) {
    // The keys pressed meanwhile are kept, and the rest goes on.
    while (until >= 0 && now() < until) sleep_until(until, picture, answer);
    return;
  }
  if (kind == WaitKind::lock) {
    // Another tab's save is waited for in the page's own time: a hidden tab,
    // whose game's clock stands still, still gets its save in.
    if (answer.keys.empty()) web_rest(std::clamp(until - now(), 0.0, longest_sleep) * 1000);
    handle_events(answer);
    return;
  }
  // An idle wait ends at `until` or with the first key.
  if (answer.keys.empty()) sleep_until(until, picture, answer);
}

void BrowserDevice::wait_for_tick(double next_tick, const Screen& picture, DeviceAnswer& answer) {
  handle_events(answer);
  present_if_changed(picture, answer);
  sleep_until(next_tick, picture, answer);
}

// ---- The table in the browser's storage -----------------------------------------

bool BrowserDevice::hold_storage(double seconds) {
  return web_hold_table(seconds * 1000) != 0;
}

void BrowserDevice::let_go_storage() {
  web_let_go_table();
}

void BrowserDevice::refresh_from_storage() {
  web_refresh_table();
}

std::string BrowserDevice::keep_in_storage() {
  std::array<char, 256> refused{};
  web_keep_table(refused.data(), static_cast<int>(refused.size()));
  return refused.data();
}

void BrowserDevice::typing_line(bool typing) {
  web_typing_line(typing ? 1 : 0);
}

// ---- Waiting --------------------------------------------------------------------

double BrowserDevice::present_due(const Screen& picture) const {
  if (picture.generation == shown_generation_) return -1;
  return last_present_ + present_interval;
}

void BrowserDevice::sleep_until(double deadline, const Screen& picture, DeviceAnswer& answer) {
  for (const double moment : {typematic_.next_repeat().value_or(-1), present_due(picture)}) {
    if (moment >= 0 && (deadline < 0 || moment < deadline)) deadline = moment;
  }
  const double left = deadline < 0 ? longest_sleep : deadline - now();
  // The page ends the sleep early when a key event arrives.
  if (left > 0) web_sleep(std::min(left, longest_sleep) * 1000);
  handle_events(answer);
  const double due = present_due(picture);
  if (due >= 0 && now() >= due) present_if_changed(picture, answer);
}

// ---- Keys -----------------------------------------------------------------------

void BrowserDevice::handle_events(DeviceAnswer& answer) {
  last_pump_ = now();
  std::array<double, 5> e{};
  std::array<char, 64> text{};
  for (;;) {
    const int type = web_take_event(e.data(), text.data(), static_cast<int>(text.size()));
    if (type == event::no_event) break;
    const HeldKey held = static_cast<HeldKey>(e[0]);
    // The page stamps its events on the same clock as web_now_ms().
    const double time = std::clamp((e[4] - start_ms_) / 1000, 0.0, now());
    // Repeats that fell due before this event come before it.
    push_repeats(time, answer);
    if (type >= event::pad_button_down) {
      pad_event(type, static_cast<int>(e[0]), static_cast<int>(e[1]), e[2], time, answer);
    } else if (type == event::key_up) {
      typematic_.released(held);
    } else if (type == event::keyboard_lost) {
      typematic_.release_all();
    } else {
      const auto action = static_cast<KeyAction>(static_cast<int>(e[1]));
      switch (action) {
        case KeyAction::pc_key: {
          const PcKey key{static_cast<uint8_t>(e[2]), static_cast<uint8_t>(e[3])};
          answer.keys.push_back(key);
          typematic_.pressed(held, key, time);
          break;
        }
        case KeyAction::text: {
          // The character the key typed in the page's layout, composed
          // letters included, in the PC's code page.
          const std::string codes = pc_characters(text.data());
          for (char c : codes) answer.keys.push_back(PcKey{static_cast<uint8_t>(c), 0});
          std::optional<PcKey> repeated;
          if (codes.size() == 1) repeated = PcKey{static_cast<uint8_t>(codes[0]), 0};
          typematic_.pressed(held, repeated, time);
          break;
        }
        case KeyAction::none:
          // As on the PC, any other key pressed ends the repeat of the last.
          typematic_.pressed(held, std::nullopt, time);
          break;
        case KeyAction::toggle_fullscreen:
        case KeyAction::screenshot:
          // The page's own keys, done by the page as they were pressed.
          typematic_.release_all();
          break;
      }
    }
  }
  steer_pads(answer);
  push_repeats(now(), answer);
}

void BrowserDevice::push_repeats(double until, DeviceAnswer& answer) {
  while (const auto key = typematic_.due(until)) answer.keys.push_back(*key);
}

// ---- Game controllers -----------------------------------------------------------

void BrowserDevice::pad_event(int type, int index, int input, double value, double time,
                              DeviceAnswer& answer) {
  if (type == event::pad_gone) {
    pad_gone(index, typematic_);
    pads_.erase(index);
    return;
  }
  // The page tells of a controller by its first change.
  PadPlay& pad = pads_[index];
  if (type == event::pad_axis) {
    pad_axis(pad, input, standard_gamepad_axis(value), time);
  } else {
    pad_button(pad, index, standard_gamepad_button(input), type == event::pad_button_down, time,
               typematic_, answer.keys);
  }
}

void BrowserDevice::steer_pads(DeviceAnswer& answer) {
  // Only once every change the page saw together is heard.
  for (auto& [index, pad] : pads_) steer_pad(pad, index, typematic_, answer.keys);
}

// ---- Presenting -----------------------------------------------------------------

void BrowserDevice::present_if_changed(const Screen& picture, DeviceAnswer& answer) {
  if (picture.generation == shown_generation_) return;
  const double t = now();
  // At most once a display refresh: the waits come back for what is left.
  if (last_present_ >= 0 && t < last_present_ + present_interval) return;
  const bool whole = !shown_ || shown_mode_ != picture.info.mode;
  const PixelRect all{0, 0, picture.info.width, picture.info.height};
  const PixelRect changed = whole ? all : picture.dirty;
  if (!changed.empty()) {
    const std::span<const Rgb> palette = mode_palette(picture.info.mode);
    static_assert(sizeof(Rgb) == 3, "the page reads the palette as bytes r, g, b");
    web_present(picture.pixels.data(), picture.info.width, picture.info.height, changed.x0,
                changed.y0, changed.x1, changed.y1, &palette.front().r,
                static_cast<int>(palette.size()), whole ? 1 : 0);
  }
  tell_text(picture);
  shown_ = true;
  shown_mode_ = picture.info.mode;
  shown_generation_ = picture.generation;
  answer.presented = true;
  last_present_ = t;
}

void BrowserDevice::tell_text(const Screen& picture) {
  std::vector<std::string> lines = picture.text_lines();
  told_lines_.resize(lines.size());
  for (size_t row = 0; row < lines.size(); ++row) {
    if (lines[row] == told_lines_[row]) continue;
    web_text_line(static_cast<int>(row + 1), utf8_line(lines[row]).c_str());
  }
  told_lines_ = std::move(lines);
}

// ---- The end --------------------------------------------------------------------

int BrowserDevice::shut_down(int status, const Screen& picture) {
  DeviceAnswer last;
  last_present_ = -1;
  present_if_changed(picture, last);
  std::fflush(nullptr);
  web_game_ended(status);
  return status;
}

}  // namespace orvane
