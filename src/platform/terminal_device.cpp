/*
 * Runs the program on standard input and output in real time. The constructor switches a terminal
 * to unbuffered, unechoed keys, and both the destructor and finish put it back. Bytes read become
 * keys in pending_, which collect_keys moves into the keyboard buffer while there is room. Once
 * input has ended, waits turn into plain sleeps.
 */
#include "platform/terminal_device.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "platform/files.h"
#include "platform/platform.h"

namespace orvane {

TerminalDevice::TerminalDevice() : start_(std::chrono::steady_clock::now()) {
  const auto wall = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(wall);
  std::tm local{};
  localtime_r(&seconds, &local);
  // The part of a second that time_t cannot hold, so 13:30:15.25 comes out as 48615.25.
  const double fraction =
      std::chrono::duration<double>(wall - std::chrono::system_clock::from_time_t(seconds)).count();
  start_time_of_day_ = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;

  // At a terminal, keys count as they are pressed, not when a line is done,
  // and the program echoes what it wants echoed.
  if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_) == 0) {
    termios raw = saved_;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    // With both at zero a read returns at once with whatever is there; the waiting is left to
    // poll.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    terminal_changed_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
  }
}

TerminalDevice::~TerminalDevice() {
  restore_terminal();
}

// Clearing the flag makes a second call harmless.
void TerminalDevice::restore_terminal() {
  if (terminal_changed_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  terminal_changed_ = false;
}

double TerminalDevice::read_time() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void TerminalDevice::read_input(int timeout_ms) {
  if (end_of_input_) return;
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  if (poll(&fd, 1, timeout_ms) <= 0) return;
  unsigned char bytes[256];
  const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
  // Poll has just reported input, so no bytes means its end; an error is treated the same way.
  if (n <= 0) {
    end_of_input_ = true;
    return;
  }
  for (ssize_t i = 0; i < n; ++i) {
    uint8_t code = bytes[i];
    if (code == '\n') code = 13;  // Enter
    if (code == 127) code = 8;    // the terminal's Backspace
    pending_.push_back(PcKey{code, 0});
  }
}

void TerminalDevice::collect_keys() {
  read_input(0);
  while (!pending_.empty() && !pc_->keys.full()) {
    pc_->keys.push(pending_.front());
    pending_.pop_front();
  }
}

void TerminalDevice::wait_for_input(WaitKind, double until) {
  std::fflush(stdout);
  if (!pending_.empty()) return;
  if (end_of_input_) {
    // No key will ever come: a wait without end is the end.
    if (until < 0) stop_program(*pc_, 0);
    // Without input, poll could no longer pace the program, so the time is slept away instead.
    wait_for_tick(until);
    return;
  }
  int timeout_ms = -1;
  if (until >= 0) {
    // Rounded up so that poll does not wake before the time: 1.2 ms left waits 2. A time already
    // past gives 0, as a negative timeout would wait forever.
    timeout_ms = static_cast<int>(std::ceil(std::max(0.0, until - read_time()) * 1000.0));
  }
  read_input(timeout_ms);
}

void TerminalDevice::wait_for_tick(double next_tick) {
  std::fflush(stdout);
  const double rest = next_tick - read_time();
  if (rest > 0) std::this_thread::sleep_for(std::chrono::duration<double>(rest));
}

void TerminalDevice::text_printed(std::string_view text, bool end_line) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (end_line) std::fputc('\n', stdout);
}

void TerminalDevice::finish(int status) {
  restore_terminal();
  // _Exit runs no destructors and flushes no streams, so both jobs are done by hand here.
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace orvane
