#pragma once
// The one platform object: the PC as the game sees it. Every operation that
// touches the screen, keyboard, clock, random numbers or files takes it first.

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>

#include "platform/device.h"
#include "platform/key_buffer.h"
#include "platform/screen.h"
#include "platform/trace.h"

namespace orvane {

// The tick clock: ticks counted from the device's monotonic time, anchored to
// the time of day at start, so a change of the system clock cannot make it jump.
struct TickClock {
  int64_t start_tick = 0;  // ticks since midnight at start
  int64_t last_tick = -1;  // the tick of the latest reading
};

// The random source: a 64-bit generator whose output is turned into reals by
// the game's own arithmetic, the same on every machine.
struct RandomSource {
  uint64_t state = 0x853c49e6748fea9bULL;
  uint64_t increment = 0xda3e39cb94b95bdbULL;
};

// The open file, if any. Output is written to a temporary file beside the
// target and renamed over it on close, so an interrupted save leaves the
// previous file whole.
struct OpenFile {
  std::FILE* handle = nullptr;  // output and append: the temporary file, once created
  std::string name;             // as the game named it
  std::string target;           // output and append: the file the temporary replaces on close
  std::string temp_path;        // output and append: where the bytes go until close; empty
                                // while no temporary of ours exists
  enum class Mode { none, input, output, append } mode = Mode::none;
  std::string data;     // input: the whole file, read on open
  size_t position = 0;  // input: the next byte to read
};

struct Platform {
  explicit Platform(Device& d);
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  Device& device;
  Screen screen;
  KeyBuffer keys;
  // Keys the device delivered that have not yet found room in the buffer.
  std::deque<PcKey> waiting_keys;
  TickClock clock;
  RandomSource random;
  OpenFile file;
  Trace trace;
  // The screen generation at the last empty keyboard poll, and whether the
  // clock was read since: together they tell a poll loop that waits for
  // nothing but a key.
  uint64_t idle_generation = 0;
  bool clock_read_since_poll = true;
  // The latest keyboard read was a poll that found no key.
  bool previous_poll_empty = false;
};

// ---- Asking the device ----------------------------------------------------------
// Every call hands the device the picture and acts on its answer: the keys it
// delivered go towards the buffer, a presented picture has no changed part
// left, and an end it asks for ends the program (stop_program).

// The device's time, seconds since start.
double device_time(Platform& pc);
// A keyboard read: keys that arrived, and keys that waited, go into the
// buffer as it has room.
void collect_keys(Platform& pc);
// See Device::wait_for_input. The keys it brings arrive with the next
// keyboard read.
void wait_for_input(Platform& pc, WaitKind kind, double until);
void wait_for_tick(Platform& pc, double next_tick);
void present_screen(Platform& pc);

// What the platform does with a device's answer.
void take_answer(Platform& pc, DeviceAnswer& answer);

}  // namespace orvane
