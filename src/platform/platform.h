#pragma once
// The one platform object: the PC as the game sees it. Every operation that
// touches the screen, keyboard, clock, random numbers or files takes it first.

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>

#include "platform/device.h"
#include "platform/pc/key_buffer.h"
#include "platform/pc/screen.h"
#include "platform/pc/trace.h"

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

// The bytes of an input file as reading reaches them: a window of the file,
// refilled as it goes, so a file of any size takes the same small memory.
struct ReadBuffer {
  std::string bytes;  // the window: bytes[begin, end) are still to be read
  size_t begin = 0;
  size_t end = 0;
  bool ended = false;  // nothing more comes: the file's end, or a Ctrl-Z, was reached
  int error = 0;       // errno of a failed read; the data ends there
};

// The open file, if any. A save is written to a temporary beside the target
// and renamed over it on close, so an interrupted save leaves the previous
// file whole; where no temporary can take the target's place, the target is
// written in place on close.
struct OpenFile {
  std::string name;    // as the game named it
  std::string target;  // the file itself, once a link of the player's is followed
  enum class Mode { none, input, output, append } mode = Mode::none;
  int fd = -1;            // input: the file read; output and append: the target, or -1
  ReadBuffer input;       // input: the bytes as they are read
  std::string pending;    // output and append: the records written, until close
  std::string temp_path;  // output and append: the temporary, while one of ours exists
  int temp_fd = -1;
  bool in_place = false;  // output and append: the target is written over on close
};

// The score file held for a read-modify-write: an exclusive advisory lock on
// the file itself, kept until the save is renamed into place; where the file
// system keeps no locks, a lock file beside it; where not even that can be
// made, none, and the player was told so.
struct FileLock {
  int fd = -1;         // the file locked, or the lock file beside it
  std::string name;    // as the game named it
  std::string target;  // the file locked, once a link of the player's is followed
  std::string beside;  // the lock file beside the table, when it stands in
  bool held = false;   // the game holds the file (or goes on unprotected, as told)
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
  FileLock lock;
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
void present_picture(Platform& pc);
// Does the program's counting take the device's time? Where it does not (the
// runner's simulated PC), the clock stands still while the program counts.
bool counting_takes_time(Platform& pc);
// A counted pause that lasts `seconds` of the device's time: the device rests
// through it, and keys pressed meanwhile go towards the buffer. Where counting
// takes none of the device's time, or for no time at all, it is over at once.
void rest(Platform& pc, double seconds);

// What the platform does with a device's answer.
void take_answer(Platform& pc, DeviceAnswer& answer);

}  // namespace orvane
