#include "platform/devices/sim_device.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>

#include "platform/formats/input_file.h"
#include "platform/formats/png.h"
#include "platform/pc/adapter.h"

namespace orvane {

namespace {

// Simulated time is counted in whole microseconds, so a millisecond step
// never drifts and a script's times are met exactly.
constexpr int64_t step_us = 1000;

// The script's and the limit's times are checked where they are read; a time
// the program asks to wait until is held to the clock's range as well, so no
// conversion leaves it.
constexpr int64_t latest_us = int64_t{1} << 52;

int64_t to_us(double seconds) {
  const double us = std::ceil(seconds * 1e6);
  if (!(us > 0)) return 0;
  if (us >= static_cast<double>(latest_us)) return latest_us;
  return static_cast<int64_t>(us);
}

bool write_picture(const Screen& picture, const std::string& path) {
  std::string error;
  if (write_screen_png(picture, path, error)) return true;
  std::fprintf(stderr, "orvane-headless: cannot write %s: %s\n", excerpt(path, 200).c_str(),
               error.c_str());
  return false;
}

bool write_text(const Screen& picture, const std::string& path) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  bool ok = out != nullptr;
  if (ok) {
    for (const std::string& line : picture.text_lines()) {
      ok = ok && std::fwrite(line.data(), 1, line.size(), out) == line.size() &&
           std::fputc('\n', out) != EOF;
    }
    ok = std::fclose(out) == 0 && ok;
  }
  if (!ok) std::fprintf(stderr, "orvane-headless: cannot write %s\n", excerpt(path, 200).c_str());
  return ok;
}

}  // namespace

SimDevice::SimDevice(SimOptions options)
    : options_(std::move(options)), limit_us_(to_us(options_.limit)) {}

bool SimDevice::offers_mode(int16_t mode) {
  return adapter_offers_mode(options_.adapter, mode);
}

bool SimDevice::offers_80_columns_in_mode_1() {
  return adapter_offers_80_columns_in_mode_1(options_.adapter);
}

double SimDevice::read_time(const Screen&, DeviceAnswer& answer) {
  advance_to(time_us_ + step_us, answer);
  return now();
}

void SimDevice::collect_input(const Screen& picture, DeviceAnswer& answer) {
  advance_to(time_us_ + step_us, answer);
  if (answer.end_status) return;
  run_due_commands(picture, answer);
}

void SimDevice::wait_for_input(WaitKind kind, double until, const Screen& picture,
                               DeviceAnswer& answer) {
  run_due_commands(picture, answer);
  if (answer.end_status) return;
  if (kind == WaitKind::rest) {
    // The script goes on through a rest; what it presses waits to be read.
    if (until >= 0 && to_us(until) > time_us_) advance_to(to_us(until), answer);
    if (!answer.end_status) run_due_commands(picture, answer);
    return;
  }
  if (kind == WaitKind::lock) {
    // Another game holds the score file: that game is a real program, so
    // the wait is real time too; the simulated time moves by exactly the
    // wait, whatever the machine's sleep made of it, so a session's course
    // depends only on how often it found the file held.
    if (!answer.keys.empty() || until < 0 || to_us(until) <= time_us_) return;
    const int64_t target = to_us(until);
    std::this_thread::sleep_for(std::chrono::microseconds(target - time_us_));
    advance_to(target, answer);
    if (!answer.end_status) run_due_commands(picture, answer);
    return;
  }
  // Keys the script pressed arrive with the next keyboard read.
  if (!answer.keys.empty()) return;
  int64_t target = next_wait_us();
  if (until >= 0) {
    const int64_t bound = to_us(until);
    if (target < 0 || bound < target) target = bound;
  }
  // Nothing more will ever be pressed, and the program waits for a key.
  if (target < 0) {
    answer.end_status = script_ran_out;
    return;
  }
  if (target > time_us_) advance_to(target, answer);
  if (answer.end_status) return;
  run_due_commands(picture, answer);
}

void SimDevice::advance_to(int64_t time_us, DeviceAnswer& answer) {
  if (time_us > limit_us_) {
    time_us_ = limit_us_;
    answer.end_status = time_limit_reached;
    return;
  }
  time_us_ = time_us;
}

int64_t SimDevice::next_wait_us() const {
  const std::vector<ScriptCommand>& commands = options_.script.commands;
  for (size_t i = next_command_; i < commands.size(); ++i) {
    if (commands[i].kind == ScriptCommand::Kind::wait) return to_us(commands[i].seconds);
  }
  return -1;
}

void SimDevice::run_due_commands(const Screen& picture, DeviceAnswer& answer) {
  const std::vector<ScriptCommand>& commands = options_.script.commands;
  while (next_command_ < commands.size()) {
    const ScriptCommand& c = commands[next_command_];
    if (c.kind == ScriptCommand::Kind::wait && to_us(c.seconds) > time_us_) return;
    ++next_command_;
    bool written = true;
    switch (c.kind) {
      case ScriptCommand::Kind::wait:
        break;
      case ScriptCommand::Kind::keys:
        answer.keys.insert(answer.keys.end(), c.keys.begin(), c.keys.end());
        break;
      case ScriptCommand::Kind::snap:
        written = write_picture(picture, c.path);
        break;
      case ScriptCommand::Kind::text:
        written = write_text(picture, c.path);
        break;
    }
    if (!written) {
      answer.end_status = 1;
      return;
    }
  }
}

int SimDevice::shut_down(int status, const Screen& picture) {
  bool ok = true;
  if (!options_.screen_path.empty()) ok = write_picture(picture, options_.screen_path) && ok;
  if (!options_.text_path.empty()) ok = write_text(picture, options_.text_path) && ok;
  return ok || status != 0 ? status : 1;
}

}  // namespace orvane
