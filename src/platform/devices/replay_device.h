#pragma once
// Plays a recorded session again: a device that answers every call from a
// replay file, so the program takes the same course, to the last pixel.
// As fast as it can, for the runner; or on a window at the recorded pace,
// where the window presents and the player watches (Esc ends the replay,
// other keys are not the session's and are ignored).
//
// A call the recording does not have next (the file was damaged, or another
// program recorded it) ends the replay there with status 2 and a message,
// as does a file cut short, once it has been played to its end.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/devices/replay_scratch.h"
#include "platform/formats/replay_file.h"

namespace orvane {

inline constexpr int replay_not_whole = 2;

struct ReplayOptions {
  std::string file_name;          // the replay file, for messages
  std::string program_name;       // "orvane-headless", "orvane"
  bool at_recorded_pace = false;  // shown on a window: the waits last as recorded
  std::string pictures_folder;    // where the pictures saved while recording go; empty: nowhere
  std::string scores_path;        // where the table as the replay left it goes; empty: nowhere
  int64_t limit_us = -1;          // the replay ends once its time passes this; -1: never
};

// A replay that reached its time limit ends with this status, as the
// runner's sessions do.
inline constexpr int replay_time_limit = 4;

class ReplayDevice : public Device {
 public:
  // `shown_on` does the last duties (the runner's --screen and --text, the
  // window's closing) and, at the recorded pace, presents and waits. The
  // scratch folder holds the replay's table; it is left at the end.
  ReplayDevice(ReplayLog log, Device& shown_on, ReplayScratch& scratch, ReplayOptions options);

  bool offers_mode(int16_t mode) override;
  bool offers_80_columns_in_mode_1() override;
  double start_time_of_day() override { return log_.header.start_time_of_day; }
  double read_time(const Screen& picture, DeviceAnswer& answer) override;
  void collect_input(const Screen& picture, DeviceAnswer& answer) override;
  void wait_for_input(WaitKind kind, double until, const Screen& picture,
                      DeviceAnswer& answer) override;
  void wait_for_tick(double next_tick, const Screen& picture, DeviceAnswer& answer) override;
  void present(const Screen& picture, DeviceAnswer& answer) override;
  // As recorded: the session waits for another game's save where it did.
  bool another_game_holds_file(bool as_found) override;
  // As recorded: where counting takes time the program rests through the
  // title's pauses, and those rests are calls of the session. (The loop-speed
  // measurement still counts for real then, within about a second.)
  bool counting_takes_time() override { return log_.header.counting_takes_time; }
  bool full_buffer_loses_keys() override { return log_.header.full_buffer_loses_keys; }
  void text_printed(std::string_view text, bool end_line) override;
  int shut_down(int status, const Screen& picture) override;

 private:
  // The record that answers the next call, or none when the records are all
  // answered; and the pictures saved once it is answered.
  const ReplayRecord* upcoming(const std::vector<std::string>** pictures);
  // The record that answers this call, or none: the replay ends (the answer
  // says so).
  const ReplayRecord* take(ReplayCall call, DeviceAnswer& answer);
  // The record's answer into the program's; the pictures saved with it written.
  void deliver(const ReplayRecord& r, const Screen& picture, DeviceAnswer& answer);
  // At the recorded pace: what the window heard (Esc, its closing).
  void heard(const DeviceAnswer& window, DeviceAnswer& answer);
  // At the recorded pace: waits on the window until its time reaches `seconds`.
  void pace_to(double seconds, const Screen& picture, DeviceAnswer& answer);
  void show(const Screen& picture, DeviceAnswer& answer);
  void say(const std::string& text) const;
  // A picture saved while recording, written anew into the pictures folder;
  // false, with why on standard error, when it cannot be.
  bool write_picture(const Screen& picture, const std::string& name) const;
  // The table as the replay left it into --scores, whole or not at all.
  bool write_scores(const std::optional<std::string>& table) const;

  ReplayLog log_;
  Device& shown_on_;
  ReplayScratch& scratch_;
  ReplayOptions options_;
  ReplayReader reader_;   // the records, read as they are played
  ReplayRecord current_;  // the record read last, not yet all answered
  bool have_current_ = false;
  ReplayRecord recent_[2];    // the last two calls answered (a repetition repeats them)
  int pictures_folder_ = -1;  // open, for names made in it alone
  uint32_t round_ = 0;        // in a repetition: the rounds answered
  size_t phase_ = 0;          // in a repetition: the calls of this round answered
  const std::vector<std::string>* pictures_ = nullptr;  // saved with the call taken last
  int64_t time_us_ = 0;                                 // the latest clock reading given
  double last_time_ = 0;
  bool fault_ = false;    // the replay ended before the session did, and said so
  bool stopped_ = false;  // the player ended it (Esc, the window closed)
  bool limited_ = false;  // it reached the time limit

 public:
  ~ReplayDevice() override;
  ReplayDevice(const ReplayDevice&) = delete;
  ReplayDevice& operator=(const ReplayDevice&) = delete;
};

// A replay file read for this program and version: its log, or none when it
// cannot be played (why, on standard error). A file that another version of
// the game recorded plays as long as its session follows it.
std::optional<ReplayLog> load_replay(const std::string& path, const std::string& program_name,
                                     const std::string& version);

// Enters the scratch folder, with the recorded table in it under
// `table_name`, and makes the replay device; none, with why on standard
// error, when the folder cannot be made.
std::unique_ptr<ReplayDevice> start_replay(ReplayLog log, Device& shown_on, ReplayScratch& scratch,
                                           const std::string& table_name, ReplayOptions options);

}  // namespace orvane
