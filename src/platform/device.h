#pragma once
// The one seam between the PC the game sees and today's machine, crossed one
// way. Everything above it (modes, text cells, the key buffer, the tick
// clock, files, the end of the program) is ordinary code shared by every
// device. A device never sees the platform: each call hands it what it needs
// (the picture, read only) and it answers with what happened (keys pressed,
// the picture presented, a picture saved, a wish to end). A device only
// presents pictures, delivers keys, tells the time and waits.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/pc_keys.h"
#include "platform/pc/screen.h"

namespace orvane {

// What a device call that may take input hands back to the platform.
struct DeviceAnswer {
  std::deque<PcKey> keys;         // pressed, oldest first, not yet in the PC's buffer
  bool presented = false;         // the picture's changed rectangle went to the display
  std::optional<int> end_status;  // the program is to end with this status (the window
                                  // closed, Ctrl+C, the runner's script ran out or its
                                  // time limit was reached)
  // The file names of the pictures the player saved (the window's PrintScreen),
  // for a recording to note.
  std::vector<std::string> pictures_saved;
};

// Why the program waits, so a device can tell a player's pause from a run.
enum class WaitKind {
  key,   // wait_key, read_line: nothing happens until a key arrives
  idle,  // the keyboard is polled again and again with nothing else going on
  rest,  // a counted pause of the title, on a device whose time runs while the
         // program counts: it lasts until `until` whatever is pressed
  lock,  // another game holds the score file: the program tries again at `until`,
         // and a key pressed meanwhile (Esc, to give up the save) ends the wait
};

class Device {
 public:
  virtual ~Device() = default;

  // The display adapter: can it show this mode code (9, 2, 1, 0)?
  virtual bool offers_mode(int16_t mode) = 0;
  // Can mode 1's switch to 80 text columns (which means mode 2) be made?
  virtual bool offers_80_columns_in_mode_1() = 0;

  // Seconds of the local time of day when the program started: the anchor of
  // the tick clock.
  virtual double start_time_of_day() = 0;

  // Every call below may take input: keys pressed go into answer.keys, a
  // wish to end into answer.end_status (after which the device is asked
  // nothing but shut_down).

  // Seconds since the program started, never going back. Called by every
  // clock reading (a simulated device advances its time here; a window
  // hears its events now and then while the program only reads the clock).
  virtual double read_time(const Screen& picture, DeviceAnswer& answer) = 0;
  // Called by every keyboard read: the keys that arrived since the last call
  // (a simulated device advances its time here too).
  virtual void collect_input(const Screen& picture, DeviceAnswer& answer) = 0;
  // The program can do nothing until a key arrives (kind key), polls the
  // keyboard without end (kind idle), rests (kind rest), or waits for
  // another game's save (kind lock). Returns when a key may have arrived
  // (kind rest: not before `until`); for idle, rest and lock at the latest at
  // `until` seconds since start (negative: no bound). A lock wait is real time
  // on every device, a simulated one too (the other game is a real program),
  // and a simulated device's time moves by exactly the wait, to `until`.
  // Presents a changed picture first.
  virtual void wait_for_input(WaitKind kind, double until, const Screen& picture,
                              DeviceAnswer& answer) = 0;
  // The clock was read twice within one tick, so nothing the program waits
  // for comes before `next_tick` seconds since start: the next tick, or the
  // later one whose reading a waiting loop accepts. Returns then, or earlier
  // when a key arrives. Presents a changed picture first. A simulated device
  // does nothing.
  virtual void wait_for_tick(double next_tick, const Screen& picture, DeviceAnswer& answer) = 0;
  // The program pauses by counting (between the title's strokes): present the
  // picture if it changed.
  virtual void present(const Screen& picture, DeviceAnswer& answer) = 0;

  // Another game holds the score file, as far as the file system tells
  // (`as_found`): does this game wait for it? A device playing a recorded
  // session answers as the session went, so a replay waits where the
  // recording waited and for as long, whatever the files say now.
  virtual bool another_game_holds_file(bool as_found) { return as_found; }

  // Does a busy counting loop take this device's time? A simulated device's
  // time stands still while the program counts, so measuring how long a
  // counted loop lasts tells it nothing.
  virtual bool counting_takes_time() { return true; }
  // A keyboard loses a key pressed while the PC's buffer is full, as the PC's
  // own does (a key held down must not pile up repeats); a script's keys wait
  // for room instead.
  virtual bool full_buffer_loses_keys() { return false; }

  // ---- Storage shared with other games ---------------------------------------
  // On a device whose files live in storage that other games share apart from
  // the file system (the page's tabs share the browser's), the file's lock and
  // its writes reach that storage here; on every other device the machine's
  // own files and locks are the whole story, and these do nothing.
  // Holds the storage for a change, as every game does from before it loads
  // the table to change it until its save is kept; waits at most `seconds`.
  // False while another game holds it still. Once held, the files are as the
  // storage has them.
  virtual bool hold_storage(double /*seconds*/) { return true; }
  virtual void let_go_storage() {}
  // A file is about to be read or made: the files as the storage has them now.
  virtual void refresh_from_storage() {}
  // A file was saved: returns once the storage keeps it. Empty, or why it
  // cannot keep it (then the storage holds what it held before).
  virtual std::string keep_in_storage() { return {}; }

  // A line of text is being typed (a name), or no longer: a page asks before
  // it is left meanwhile.
  virtual void typing_line(bool /*typing*/) {}

  // Text the program prints, as it prints it; end_line when the line ends.
  // The terminal device writes it to standard output.
  virtual void text_printed(std::string_view /*text*/, bool /*end_line*/) {}

  // The program ends with this status; the platform has settled its files
  // and exits the process once this returns. The device does its last duties
  // with the last picture (the runner writes it out, the window closes) and
  // returns the status to exit with: a runner whose last picture cannot be
  // written fails a session that would have ended well.
  virtual int shut_down(int status, const Screen& picture) = 0;
};

}  // namespace orvane
