#pragma once
// The one seam between the PC the game sees and today's machine. Everything
// above it (modes, text cells, the key buffer, the tick clock, files) is
// ordinary code shared by every device; a device only presents pictures,
// delivers keys, tells the time and waits.

#include <cstdint>
#include <string_view>

namespace orvane {

struct Platform;

// A key as the PC's keyboard delivers it: an ordinary key has its character
// code and scan code; an extended key (cursor keys, Home, End, PgUp, PgDn,
// Ins, Del, F1..F12) has character code 0 and its scan code.
struct PcKey {
  uint8_t code = 0;
  uint8_t scan = 0;
};

// Why the program waits, so a device can tell a player's pause from a run.
enum class WaitKind {
  key,   // wait_key, read_line: nothing happens until a key arrives
  idle,  // the keyboard is polled again and again with nothing else going on
};

class Device {
 public:
  virtual ~Device() = default;

  // The platform this device serves; set once, before anything else is called.
  void attach(Platform& pc) { pc_ = &pc; }

  // The display adapter: can it show this mode code (9, 2, 1, 0)?
  virtual bool offers_mode(int16_t mode) = 0;
  // Can mode 1's switch to 80 text columns (which means mode 2) be made?
  virtual bool offers_80_columns_in_mode_1() = 0;

  // Seconds of the local time of day when the program started: the anchor of
  // the tick clock.
  virtual double start_time_of_day() = 0;
  // Seconds since the program started, never going back. Called by every
  // clock reading (a simulated device advances its time here).
  virtual double read_time() = 0;

  // Called by every keyboard read: move the keys that arrived into pc.keys,
  // as the buffer has room (a simulated device advances its time here too).
  virtual void collect_keys() = 0;
  // The key buffer is empty and the program can do nothing until a key
  // arrives (kind key), or it polls the keyboard without end (kind idle).
  // Returns when a key may have arrived; for idle at the latest at `until`
  // seconds since start (negative: no bound). Presents a changed picture first.
  virtual void wait_for_input(WaitKind kind, double until) = 0;
  // The clock was read twice within one tick, so nothing changes before the
  // next tick at `next_tick` seconds since start. Presents a changed picture
  // first. A simulated device does nothing.
  virtual void wait_for_tick(double next_tick) = 0;
  // The program pauses by counting (between the title's strokes): present the
  // picture if it changed.
  virtual void present() = 0;

  // Does a busy counting loop take this device's time? A simulated device's
  // time stands still while the program counts, so measuring how long a
  // counted loop lasts tells it nothing.
  virtual bool counting_takes_time() { return true; }

  // Text the program prints, as it prints it; end_line when the line ends.
  // The terminal device writes it to standard output.
  virtual void text_printed(std::string_view text, bool end_line) = 0;

  // The program ends with this status. The platform has settled its files
  // before; the device does its last duties and exits the process.
  [[noreturn]] virtual void finish(int status) = 0;

 protected:
  Platform* pc_ = nullptr;
};

}  // namespace orvane
