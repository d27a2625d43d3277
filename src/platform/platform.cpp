/*
 * Passes the picture to the device and applies what comes back. A request that can bring keys or
 * an end fills a fresh DeviceAnswer, which take_answer turns into platform state. Delivered keys
 * either go to the key buffer at once or queue in waiting_keys until collect_keys finds room for
 * them.
 */
#include "platform/platform.h"

#include <cmath>

#include "platform/pc/clock.h"
#include "platform/pc/ending.h"

namespace orvane {

Platform::Platform(Device& d) : device(d) {
  reset_screen(screen, 0);
  clock.start_tick =
      static_cast<int64_t>(std::floor(device.start_time_of_day() * ticks_per_second));
}

namespace {

// Waiting keys go into the buffer, oldest first, as far as it has room.
void move_waiting_keys(Platform& pc) {
  while (!pc.waiting_keys.empty() && !pc.keys.full()) {
    pc.keys.push(pc.waiting_keys.front());
    pc.waiting_keys.pop_front();
  }
}

}  // namespace

void take_answer(Platform& pc, DeviceAnswer& answer) {
  if (pc.device.full_buffer_loses_keys()) {
    // A full buffer loses the key, as on the PC.
    for (const PcKey key : answer.keys) pc.keys.push(key);
  } else {
    pc.waiting_keys.insert(pc.waiting_keys.end(), answer.keys.begin(), answer.keys.end());
  }
  answer.keys.clear();
  if (answer.presented) pc.screen.dirty = PixelRect{};
  answer.presented = false;
  // This comes last because it ends the program: the keys and the presented picture are accounted
  // for by then.
  if (answer.end_status) stop_program(pc, *answer.end_status);
}

double device_time(Platform& pc) {
  DeviceAnswer answer;
  const double time = pc.device.read_time(pc.screen, answer);
  take_answer(pc, answer);
  return time;
}

void collect_keys(Platform& pc) {
  DeviceAnswer answer;
  pc.device.collect_input(pc.screen, answer);
  take_answer(pc, answer);
  // Runs after take_answer, so keys that just arrived line up behind those already waiting and can
  // still enter the buffer in this same read.
  move_waiting_keys(pc);
}

void wait_for_input(Platform& pc, WaitKind kind, double until) {
  for (;;) {
    DeviceAnswer answer;
    pc.device.wait_for_input(kind, until, pc.screen, answer);
    // Noted before take_answer, which empties answer.keys.
    const bool delivered = !answer.keys.empty();
    take_answer(pc, answer);
    // Keys that find the buffer full have not arrived yet: the wait goes on.
    if (!delivered || !pc.keys.full() || pc.device.full_buffer_loses_keys()) return;
  }
}

void wait_for_tick(Platform& pc, double next_tick) {
  DeviceAnswer answer;
  pc.device.wait_for_tick(next_tick, pc.screen, answer);
  take_answer(pc, answer);
}

void present_picture(Platform& pc) {
  DeviceAnswer answer;
  pc.device.present(pc.screen, answer);
  take_answer(pc, answer);
}

bool counting_takes_time(Platform& pc) {
  return pc.device.counting_takes_time();
}

void rest(Platform& pc, double seconds) {
  // The negated comparison makes a NaN duration return at once too.
  if (!pc.device.counting_takes_time() || !(seconds > 0)) return;
  // The wait takes a point in device time, not a length, so the current time is added.
  wait_for_input(pc, WaitKind::rest, device_time(pc) + seconds);
}

}  // namespace orvane
