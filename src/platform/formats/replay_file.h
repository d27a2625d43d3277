#pragma once
// A replay: what crossed the device seam in one session, as a compact text
// file. The program's course depends on nothing else (its arithmetic is its
// own, its random numbers are seeded from the clock), so answering the same
// calls with the same answers plays the same session again, to the last pixel.
//
// The file, one item a line:
//   orvane-replay 1              the format and its version
//   program 1.0.0                the program that recorded it
//   adapter 9 2 1 0 80           the modes the adapter offered; 80: mode 1's 80 columns
//   device counting loses-keys   counting takes time; a full buffer loses keys
//   start 43200.5                the start's time of day, seconds since midnight
//   scores 41 2241...            the score table at the start: its size and bytes in
//                                hex, or "scores -" when there was none
// then one line for each call of the program's on the device, in order:
//   t 16667                      a clock reading: microseconds since the one before
//   c  w  i  r  n  p  l          a keyboard read, a wait for a key, an idle wait, a
//                                rest, a wait for the next tick, a present, a wait
//                                for another game's save
//   h                            another game held the score file when this one
//                                tried to lock it (a lock wait follows)
// After a call's letter (and a reading's microseconds), what it brought:
//   @2500000 4800 1c0d !0        when (microseconds since start), the keys that
//                                arrived (character code and scan code, in hex) and
//                                the wish to end with a status
//   = 2 35                       the 2 calls before (1 or 2, which brought nothing)
//                                come 35 times more: a busy wait in a few bytes
//   s orvane-001.png             a picture was saved during the call before
//   x 0                          the session ended with this status: the file is whole

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device.h"
#include "platform/pc/adapter.h"
#include "platform/pc/display_modes.h"
#include "platform/pc/pc_keys.h"

namespace orvane {

inline constexpr int replay_format_version = 1;
inline constexpr std::string_view replay_magic = "orvane-replay";
// Far beyond any session: a reading never goes past it.
inline constexpr int64_t longest_replay_us = int64_t{1} << 52;

// What the device told the program once, at the start, and what the session
// found on disk.
struct ReplayHeader {
  std::string program_version;
  // The answers to offers_mode, by row of display_modes (9, 2, 1 and 0).
  std::array<bool, display_modes.size()> offers_mode = every_mode().offered;
  bool offers_80_columns_in_mode_1 = true;
  bool counting_takes_time = true;
  bool full_buffer_loses_keys = false;
  double start_time_of_day = 0;
  std::optional<std::string> scores;  // the score file's bytes; none when it was missing
};

// Which call of the device a record answers.
enum class ReplayCall : char {
  read_time = 't',
  collect_input = 'c',
  wait_for_key = 'w',
  wait_idle = 'i',
  wait_rest = 'r',
  wait_for_tick = 'n',
  present = 'p',
  wait_lock = 'l',
  file_held = 'h',
};

// The call of each kind of wait, in one place for the recording and the
// replay: a kind of wait the device gains takes its own letter here.
ReplayCall replay_wait_call(WaitKind kind);

// One call and its answer; or a repetition of the calls before it.
struct ReplayRecord {
  ReplayCall call = ReplayCall::collect_input;
  int64_t delta_us = 0;   // read_time: microseconds since the reading before
  int64_t stamp_us = -1;  // with keys or an end: when they came; -1 unknown
  std::vector<PcKey> keys;
  std::optional<int> end_status;
  std::vector<std::string> pictures;  // saved during this call (a repetition: its last)
  // A repetition: the `repeat_lines` records before it (calls that brought
  // nothing) come `repeat_times` times more. 0 for a call.
  size_t repeat_lines = 0;
  uint32_t repeat_times = 0;
  size_t line = 0;  // where it stands in the file (1 is the first)

  bool plain() const {
    return repeat_lines == 0 && keys.empty() && !end_status && pictures.empty();
  }
};

// A device's reading in whole microseconds, as the file keeps it; and back.
int64_t replay_microseconds(double seconds);
double replay_seconds(int64_t microseconds);

// The header's lines.
std::string replay_header_text(const ReplayHeader& header);

// Turns calls into the file's lines, one call at a time. Calls that bring
// nothing and repeat (a busy wait reading the clock) are counted, not
// written, until something else comes; so take() gives what can be written
// now.
class ReplayWriter {
 public:
  // A call; its repeat fields are not looked at.
  void add(const ReplayRecord& record);
  // A picture saved during the call added last.
  void add_picture(std::string_view name);
  // The session ended with this status.
  void add_end(int status);
  // The lines made since the last take().
  std::string take();

 private:
  void add_plain(const std::string& line);
  void write_plain(const std::string& line);
  // Writes the repetition counted so far, and the calls held for it.
  void end_repetition();
  void write_other(const std::string& line);

  std::string text_;
  std::vector<std::string> recent_;  // the last plain lines written, up to 2
  size_t period_ = 0;                // a repetition being counted: of this many lines
  size_t phase_ = 0;                 // lines of the next round already seen
  uint32_t times_ = 0;               // whole rounds counted
  std::vector<std::string> held_;    // the lines of the round not yet whole
};

// The session's lines, read one record at a time: a call with what it
// brought and the pictures saved during it, or a repetition. A replay is
// played as it is read, so however long the file, the records it holds take
// no memory of their own.
class ReplayReader {
 public:
  // `body`: the lines after the header, the first of them line `first_line`.
  ReplayReader(std::string_view body, size_t first_line);

  // The next record; false when there is none: the session's end was read
  // (end_status()), the file is cut short there, or a line is damaged
  // (error()).
  bool next(ReplayRecord& record);
  const std::string& error() const { return error_; }
  std::optional<int> end_status() const { return end_status_; }
  size_t last_line() const { return last_line_; }  // the last line read whole

 private:
  // The next whole line, or none at the text's end (a last line without its
  // line end was cut while it was written, and is not read).
  std::optional<std::string_view> peek() const;
  void skip();
  bool fail(size_t line, const std::string& why);
  // One parser for each kind of line.
  bool call_line(std::string_view line, ReplayRecord& record);
  bool repetition_line(std::string_view line, ReplayRecord& record);
  bool picture_line(std::string_view line, ReplayRecord& record);
  bool end_line(std::string_view line);

  std::string_view text_;
  size_t at_ = 0;
  size_t line_;  // the number of the line at at_
  size_t last_line_;
  std::string error_;
  std::optional<int> end_status_;
  bool plain_[2] = {false, false};  // the records before: calls that brought nothing
  size_t records_ = 0;
};

struct ReplayLog {
  ReplayHeader header;
  std::string body;               // the session's lines, read by a ReplayReader
  size_t body_line = 1;           // the number of the body's first line
  std::optional<int> end_status;  // the recorded session's end; none: cut short
  size_t last_line = 0;           // the last line read whole
  uint64_t calls = 0;             // the calls the session answers, repetitions unrolled
  int64_t length_us = 0;          // the session's recorded length
};

struct ReplayParse {
  ReplayLog log;
  std::string error;  // empty when the file can be played; else why not, with its line
  bool ok() const { return error.empty(); }
};

// What the program can ask of its device in a session of a given length:
// the runner's sessions make about two calls in a simulated millisecond
// (every clock reading and keyboard read takes one), the window's far fewer,
// as its calls take real time; and a session makes some calls that take no
// recorded time (a first start's loading, the title's strokes). A file that
// claims more is no session, and its repetitions are not played.
inline constexpr uint64_t most_calls_per_millisecond = 16;
inline constexpr uint64_t calls_of_no_time = uint64_t{1} << 24;
uint64_t most_replay_calls(int64_t length_us);

// Reads a replay file's bytes. A file of another format or version, with a
// damaged line, or whose repetitions claim more calls than its recorded
// length allows, is refused. A file whose end is missing (the session was
// killed, or the file cut) is read up to its last whole line and can be
// played that far: its end_status is empty.
ReplayParse parse_replay(std::string text);

// The name of a picture the game saves (orvane-001.png to orvane-999.png):
// the only names a replay writes.
bool is_game_picture_name(std::string_view name);

}  // namespace orvane
