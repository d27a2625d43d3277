/*
 * Plays a script of key presses, waits and captures against a simulated clock that moves only when
 * the program reads the time, polls for keys or waits. Script commands run in order as the clock
 * reaches them: their keys queue in pending_ and pass from there to the keyboard buffer at the
 * next poll. Going beyond the time limit, or waiting without end once the script holds no further
 * wait, stops the program.
 */
#include "platform/sim_device.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/files.h"
#include "platform/platform.h"
#include "platform/png.h"

namespace orvane {

namespace {

// Simulated time is counted in whole microseconds, so a millisecond step
// never drifts and a script's times are met exactly.
constexpr int64_t kStepUs = 1000;

// Rounds up, so a time is never met early: 0.0000015 s becomes 2 microseconds.
int64_t to_us(double seconds) {
  return static_cast<int64_t>(std::ceil(seconds * 1e6));
}

}  // namespace

SimDevice::SimDevice(SimOptions options)
    : options_(std::move(options)), limit_us_(to_us(options_.limit)) {}

bool SimDevice::offers_mode(int16_t mode) {
  switch (mode) {
    case 9:
      return options_.adapter >= 9;
    case 2:
      return options_.adapter >= 2;
    case 1:
      return options_.adapter >= 1;
    case 0:
      return true;
    default:
      return false;
  }
}

bool SimDevice::offers_80_columns_in_mode_1() {
  return options_.adapter >= 1;
}

// Each reading costs a millisecond, so a loop that only watches the clock still gets ahead.
double SimDevice::read_time() {
  advance_to(time_us_ + kStepUs);
  return now();
}

void SimDevice::collect_keys() {
  advance_to(time_us_ + kStepUs);
  run_due_commands();
  // Keys that find the buffer full stay queued, in order, for a later call.
  while (!pending_.empty() && !pc_->keys.full()) {
    pc_->keys.push(pending_.front());
    pending_.pop_front();
  }
}

void SimDevice::wait_for_input(WaitKind, double until) {
  run_due_commands();
  // Keys the script pressed arrive with the next keyboard read.
  if (!pending_.empty() && !pc_->keys.full()) return;
  int64_t target = next_wait_us();
  if (until >= 0) {
    // The nearer of the script's next wait and the caller's bound wins: with a wait at 5 s and a
    // bound of 2 s, the clock jumps to 2 s. A negative value on either side means there is none.
    const int64_t bound = to_us(until);
    if (target < 0 || bound < target) target = bound;
  }
  // Nothing more will ever be pressed, and the program waits for a key.
  if (target < 0) stop_program(*pc_, kScriptRanOut);
  // A bound already past must not turn the clock back.
  if (target > time_us_) advance_to(target);
  run_due_commands();
}

void SimDevice::advance_to(int64_t time_us) {
  if (time_us > limit_us_) {
    time_us_ = limit_us_;
    stop_program(*pc_, kTimeLimitReached);
  }
  time_us_ = time_us;
}

// A wait holds a time on the clock, not a duration: waits of 2 and 3 end at 3 s, not 5 s.
int64_t SimDevice::next_wait_us() const {
  const std::vector<ScriptCommand>& commands = options_.script.commands;
  for (size_t i = next_command_; i < commands.size(); ++i) {
    if (commands[i].kind == ScriptCommand::Kind::wait) return to_us(commands[i].seconds);
  }
  return -1;
}

void SimDevice::run_due_commands() {
  const std::vector<ScriptCommand>& commands = options_.script.commands;
  while (next_command_ < commands.size()) {
    const ScriptCommand& c = commands[next_command_];
    // Returning before the index moves keeps this wait current, which holds back everything behind
    // it.
    if (c.kind == ScriptCommand::Kind::wait && to_us(c.seconds) > time_us_) return;
    ++next_command_;
    bool written = true;
    switch (c.kind) {
      case ScriptCommand::Kind::wait:
        break;
      case ScriptCommand::Kind::keys:
        pending_.insert(pending_.end(), c.keys.begin(), c.keys.end());
        break;
      case ScriptCommand::Kind::snap:
        written = write_picture(c.path);
        break;
      case ScriptCommand::Kind::text:
        written = write_text(c.path);
        break;
    }
    if (!written) stop_program(*pc_, 1);
  }
}

bool SimDevice::write_picture(const std::string& path) {
  std::string error;
  if (write_screen_png(pc_->screen, path, error)) return true;
  std::fprintf(stderr, "orvane-headless: cannot write %s: %s\n", path.c_str(), error.c_str());
  return false;
}

bool SimDevice::write_text(const std::string& path) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  bool ok = out != nullptr;
  if (ok) {
    for (const std::string& line : pc_->screen.text_lines()) {
      ok = ok && std::fwrite(line.data(), 1, line.size(), out) == line.size() &&
           std::fputc('\n', out) != EOF;
    }
    // The file is closed even after a failed write, and a failing close counts too, since buffered
    // bytes may reach the disk only then.
    ok = std::fclose(out) == 0 && ok;
  }
  if (!ok) std::fprintf(stderr, "orvane-headless: cannot write %s\n", path.c_str());
  return ok;
}

void SimDevice::finish(int status) {
  bool ok = true;
  if (!options_.screen_path.empty()) ok = write_picture(options_.screen_path) && ok;
  if (!options_.text_path.empty()) ok = write_text(options_.text_path) && ok;
  std::fflush(nullptr);
  // A capture that failed turns status 0 into 1, but a status that is already nonzero is kept.
  // _Exit flushes nothing itself, hence the flush before it.
  std::_Exit(ok || status != 0 ? status : 1);
}

}  // namespace orvane
