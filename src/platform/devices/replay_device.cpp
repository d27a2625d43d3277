/*
 * Answers a running session's device calls from a parsed replay log, in the order they were
 * recorded. A call such as present() names its kind to take(), which finds the next record through
 * upcoming(), checks that the kinds agree and moves the replay's clock on; deliver() then hands
 * the record's keys, end status and pictures over. At the recorded pace, show() and pace_to()
 * drive the other device in between, and heard() keeps that device's keys from the session.
 * fault_, stopped_ and limited_ hold why a replay ended early, and shut_down() chooses the exit
 * status and the fate of the score table by them. start_replay() enters the scratch folder before
 * the device exists, and shut_down() leaves it, so it comes last.
 */
#include "platform/devices/replay_device.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/devices/recording_device.h"
#include "platform/formats/input_file.h"
#include "platform/formats/png.h"

namespace orvane {

namespace {

// Worded to fit after both "it asks for" and "the recording has" in the messages of take().
const char* call_name(ReplayCall call) {
  switch (call) {
    case ReplayCall::read_time:
      return "a clock reading";
    case ReplayCall::collect_input:
      return "a keyboard read";
    case ReplayCall::wait_for_key:
      return "a wait for a key";
    case ReplayCall::wait_idle:
      return "an idle wait";
    case ReplayCall::wait_rest:
      return "a rest";
    case ReplayCall::wait_lock:
      return "a wait for another game's save";
    case ReplayCall::file_held:
      return "the score file held by another game";
    case ReplayCall::wait_for_tick:
      return "a wait for the next tick";
    case ReplayCall::present:
      return "a present";
  }
  return "a call";
}

// Rounded to milliseconds: 12.3456 gives "12.346 s".
std::string seconds_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", seconds);
  return text;
}

}  // namespace

// log_ is declared before reader_, so the body is in its final place when the reader is made from
// it. The folder's name is taken from options_, as the parameter has been moved from by then.
ReplayDevice::ReplayDevice(ReplayLog log, Device& shown_on, ReplayScratch& scratch,
                           ReplayOptions options)
    : log_(std::move(log)),
      shown_on_(shown_on),
      scratch_(scratch),
      options_(std::move(options)),
      reader_(log_.body, log_.body_line) {
  if (!options_.pictures_folder.empty()) {
    pictures_folder_ = ::open(options_.pictures_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
}

ReplayDevice::~ReplayDevice() {
  if (pictures_folder_ >= 0) ::close(pictures_folder_);
}

// The recorded machine's modes count, not those of the device shown on: another answer here could
// send the program down a course the records do not follow.
bool ReplayDevice::offers_mode(int16_t mode) {
  return Adapter{log_.header.offers_mode}.offers(mode);
}

bool ReplayDevice::offers_80_columns_in_mode_1() {
  return log_.header.offers_80_columns_in_mode_1;
}

void ReplayDevice::say(const std::string& text) const {
  std::fprintf(stderr, "%s: %s: %s\n", options_.program_name.c_str(),
               excerpt(options_.file_name, 200).c_str(), text.c_str());
}

// Looks without taking: asking twice gives the same record, since have_current_, phase_ and round_
// move on only in take(). The pointers lead into current_ or recent_, so they hold only until the
// next record is taken or read.
const ReplayRecord* ReplayDevice::upcoming(const std::vector<std::string>** pictures) {
  static const std::vector<std::string> none;
  *pictures = &none;
  if (!have_current_) {
    if (!reader_.next(current_)) return nullptr;
    have_current_ = true;
  }
  const ReplayRecord& r = current_;
  if (r.repeat_lines == 0) {
    *pictures = &r.pictures;
    return &r;
  }
  // The last call of the last round carries the repetition's pictures.
  if (round_ + 1 == r.repeat_times && phase_ + 1 == r.repeat_lines) *pictures = &r.pictures;
  // A repetition of two lines answers from recent_[0] and then recent_[1]; one of a single line
  // has index 2 - 1 + 0, so it answers from recent_[1], the latest call.
  return &recent_[2 - r.repeat_lines + phase_];
}

// Once the answer carries an end status no record is used up, so a caller may hear the window
// first and call this without checking. On every other path that returns none, the end status is
// set here.
const ReplayRecord* ReplayDevice::take(ReplayCall call, DeviceAnswer& answer) {
  if (answer.end_status) return nullptr;
  const std::vector<std::string>* pictures = nullptr;
  const ReplayRecord* r = upcoming(&pictures);
  if (r == nullptr) {
    // With an end status in the log the recording is complete and this call is one too many;
    // without one the file stops before its session did.
    if (log_.end_status) {
      say("the session goes on past the end of its recording (it asks for " +
          std::string(call_name(call)) + "), so the file does not belong to this program; " +
          "the replay ends here");
    } else {
      say("the recording was cut short after line " + std::to_string(log_.last_line) + ", " +
          seconds_text(last_time_) + " into the session; the replay ends there");
    }
    // Besides setting the exit status, this keeps shut_down() from judging the records again and
    // printing a second message.
    fault_ = true;
    answer.end_status = replay_not_whole;
    return nullptr;
  }
  // The record is compared before it is used up, so current_ still gives the line for the message.
  // Inside a repetition that is the repetition's own line, not the line of the call it repeats.
  if (r->call != call) {
    say("line " + std::to_string(current_.line) +
        ": the session parts from its recording (it asks for " + call_name(call) +
        ", the recording has " + call_name(r->call) + ", " + seconds_text(last_time_) +
        " into the session); the replay ends here");
    fault_ = true;
    answer.end_status = replay_not_whole;
    return nullptr;
  }
  // The test is on current_, since r may point at an older call in recent_. A repetition leaves
  // recent_ unshifted, so each round finds the same calls there.
  if (current_.repeat_lines == 0) {
    // Kept for the repetitions after it.
    recent_[0] = std::move(recent_[1]);
    recent_[1] = std::move(current_);
    have_current_ = false;
    // The move above emptied current_, where both pointers led, so they are set again to the
    // record's new place.
    r = &recent_[1];
    // The phase runs within a round and the round within the repetition. Two lines repeated three
    // times answer six calls: the phase goes 0, 1 three times over, and after the sixth the round
    // reaches 3, both are back at 0 and the next call reads a new record.
    pictures = &recent_[1].pictures;
  } else if (++phase_ == current_.repeat_lines) {
    phase_ = 0;
    if (++round_ == current_.repeat_times) {
      round_ = 0;
      have_current_ = false;  // its pictures stay until the next record is read
    }
  }
  pictures_ = pictures;
  if (r->call == ReplayCall::read_time) {
    // Readings are kept as steps from the one before, so a repeated reading adds its step again: a
    // step of 50000 repeated three times moves the clock 150000 microseconds. The sum is held at
    // longest_replay_us.
    time_us_ = std::min(time_us_ + r->delta_us, longest_replay_us);
    last_time_ = replay_seconds(time_us_);
  }
  // Keys that came after the limit come too late, as a reading after it does.
  if (options_.limit_us >= 0) {
    // A call other than a clock reading leaves time_us_ alone, so its own stamp may be the later
    // of the two. A call exactly at the limit is still answered; one microsecond more ends the
    // replay, and its keys and pictures are not delivered.
    const int64_t at_us = std::max(time_us_, r->stamp_us);
    if (at_us > options_.limit_us) {
      say("the replay reached its time limit, " + seconds_text(replay_seconds(options_.limit_us)) +
          " into the session; it ends there");
      limited_ = true;
      answer.end_status = replay_time_limit;
      return nullptr;
    }
  }
  return r;
}

bool ReplayDevice::write_picture(const Screen& picture, const std::string& name) const {
  const std::string shown = excerpt(options_.pictures_folder, 200) + "/" + excerpt(name);
  const auto fail = [&](const std::string& why) {
    std::fprintf(stderr, "%s: cannot write %s: %s\n", options_.program_name.c_str(), shown.c_str(),
                 why.c_str());
    return false;
  };
  if (pictures_folder_ < 0) return fail("the folder cannot be opened");
  // Made in the scratch folder first, then copied into a file of that name
  // made anew in the pictures folder: never over a file that is there, never
  // through a link.
  const std::string drawn = scratch_.folder() + "/picture.png";
  std::string error;
  if (!write_screen_png(picture, drawn, error)) return fail(error);
  const std::optional<std::string> bytes = file_bytes(drawn);
  std::remove(drawn.c_str());
  if (!bytes) return fail("the picture could not be made");
  // The name is resolved from the open folder, so the working directory, which is the scratch
  // folder during a replay, does not matter. O_EXCL makes the call fail when the name exists.
  const int fd = ::openat(pictures_folder_, name.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return fail(std::strerror(errno));
  size_t done = 0;
  bool ok = true;
  // A write may take only part of the bytes, so each round goes on from `done`. An interrupted
  // call is tried again, and a write of nothing counts as a failure, or the loop would not end.
  while (ok && done < bytes->size()) {
    const ssize_t wrote = ::write(fd, bytes->data() + done, bytes->size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    ok = wrote > 0;
    if (ok) done += static_cast<size_t>(wrote);
  }
  // Kept now because the close and the unlink below may change errno.
  const int saved_errno = errno;
  ok = ::close(fd) == 0 && ok;
  if (!ok) {
    ::unlinkat(pictures_folder_, name.c_str(), 0);
    return fail(std::strerror(saved_errno != 0 ? saved_errno : EIO));
  }
  return true;
}

// Keys are added behind those already in the answer. Nothing is delivered when pace_to() ended the
// replay first, so a player's Esc is not overruled by the record's end status.
void ReplayDevice::deliver(const ReplayRecord& r, const Screen& picture, DeviceAnswer& answer) {
  if (answer.end_status) return;
  answer.keys.insert(answer.keys.end(), r.keys.begin(), r.keys.end());
  answer.end_status = r.end_status;
  if (options_.pictures_folder.empty() || pictures_ == nullptr) return;
  for (const std::string& name : *pictures_) {
    if (!write_picture(picture, name)) answer.end_status = 1;
  }
}

// ---- At the recorded pace -------------------------------------------------------------

void ReplayDevice::heard(const DeviceAnswer& window, DeviceAnswer& answer) {
  // That the window presented is passed on even when the answer has already ended. Esc is looked
  // for before the window's own end status, so when both arrive together the replay ends with
  // status 0.
  answer.presented = answer.presented || window.presented;
  if (answer.end_status) return;
  for (const PcKey key : window.keys) {
    if (key.code == ascii::escape) {
      stopped_ = true;
      answer.end_status = 0;
      return;
    }
  }
  if (window.end_status) {
    stopped_ = true;
    answer.end_status = window.end_status;
  }
}

void ReplayDevice::show(const Screen& picture, DeviceAnswer& answer) {
  if (!options_.at_recorded_pace || answer.end_status) return;
  // The working directory is the starting folder while `home` lives and the scratch folder again
  // after it, so paths the shown device uses do not land in the scratch folder.
  const ReplayScratch::AtHome home(scratch_);
  DeviceAnswer window;
  shown_on_.present(picture, window);
  heard(window, answer);
}

void ReplayDevice::pace_to(double seconds, const Screen& picture, DeviceAnswer& answer) {
  if (!options_.at_recorded_pace) return;
  const ReplayScratch::AtHome home(scratch_);
  // A wait may return before its time, so the clock is read again after each one. With the target
  // at 2.0 s and a wait that returns at 1.5 s, a second wait follows; a target already past
  // returns after one reading. The window answers into records of its own, so its keys reach only
  // heard().
  while (!answer.end_status) {
    DeviceAnswer window;
    const double now = shown_on_.read_time(picture, window);
    heard(window, answer);
    if (answer.end_status || now >= seconds) return;
    DeviceAnswer waited;
    shown_on_.wait_for_tick(seconds, picture, waited);
    heard(waited, answer);
  }
}

// ---- The calls ------------------------------------------------------------------------

double ReplayDevice::read_time(const Screen& picture, DeviceAnswer& answer) {
  // take() has already moved last_time_ on to this reading, so the pacing waits for the new time.
  // When there is no record, the program gets the latest reading again.
  const ReplayRecord* r = take(ReplayCall::read_time, answer);
  if (r == nullptr) return last_time_;
  pace_to(last_time_, picture, answer);
  deliver(*r, picture, answer);
  return last_time_;
}

void ReplayDevice::collect_input(const Screen& picture, DeviceAnswer& answer) {
  // The window is read before the record is taken, so Esc is noticed even where the record has no
  // stamp and nothing is waited for.
  if (options_.at_recorded_pace) {
    const ReplayScratch::AtHome home(scratch_);
    DeviceAnswer window;
    shown_on_.collect_input(picture, window);
    heard(window, answer);
  }
  const ReplayRecord* r = take(ReplayCall::collect_input, answer);
  if (r == nullptr) return;
  if (r->stamp_us >= 0) pace_to(replay_seconds(r->stamp_us), picture, answer);
  deliver(*r, picture, answer);
}

// The deadline is left unused: how long the wait lasted, and which keys ended it, come from the
// record. The picture is shown first so that it is on the window during the wait.
void ReplayDevice::wait_for_input(WaitKind kind, double, const Screen& picture,
                                  DeviceAnswer& answer) {
  show(picture, answer);
  const ReplayRecord* r = take(replay_wait_call(kind), answer);
  if (r == nullptr) return;
  if (r->stamp_us >= 0) pace_to(replay_seconds(r->stamp_us), picture, answer);
  deliver(*r, picture, answer);
}

bool ReplayDevice::another_game_holds_file(bool as_found) {
  // The game waited for another's save where the recording says the file
  // was held; the replay's own table, which no other game shares, says
  // nothing.
  if (fault_ || stopped_) return as_found;
  const std::vector<std::string>* pictures = nullptr;
  const ReplayRecord* r = upcoming(&pictures);
  // Only looked at so far: take() would end the replay on a call of another kind, while here that
  // simply means the file was free. The record is used up only when it matches.
  if (r == nullptr || r->call != ReplayCall::file_held) return false;
  DeviceAnswer answer;
  return take(ReplayCall::file_held, answer) != nullptr;
}

void ReplayDevice::wait_for_tick(double, const Screen& picture, DeviceAnswer& answer) {
  show(picture, answer);
  const ReplayRecord* r = take(ReplayCall::wait_for_tick, answer);
  if (r == nullptr) return;
  if (r->stamp_us >= 0) pace_to(replay_seconds(r->stamp_us), picture, answer);
  deliver(*r, picture, answer);
}

void ReplayDevice::present(const Screen& picture, DeviceAnswer& answer) {
  show(picture, answer);
  const ReplayRecord* r = take(ReplayCall::present, answer);
  if (r == nullptr) return;
  if (r->stamp_us >= 0) pace_to(replay_seconds(r->stamp_us), picture, answer);
  deliver(*r, picture, answer);
}

void ReplayDevice::text_printed(std::string_view text, bool end_line) {
  shown_on_.text_printed(text, end_line);
}

bool ReplayDevice::write_scores(const std::optional<std::string>& table) const {
  const std::string& path = options_.scores_path;
  if (!table) {
    // The session left no table (it never saved one).
    return std::remove(path.c_str()) == 0 || errno == ENOENT;
  }
  // A temporary beside it, renamed over it once whole: the file is the old
  // table or the new one, never a part of either.
  std::string temporary = path + ".XXXXXX";
  // The temporary is in the same folder as the table because a rename cannot cross file systems.
  // mkstemp makes it readable by its owner alone, hence the fchmod below.
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return false;
  size_t done = 0;
  bool ok = true;
  while (ok && done < table->size()) {
    const ssize_t wrote = ::write(fd, table->data() + done, table->size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    ok = wrote > 0;
    if (ok) done += static_cast<size_t>(wrote);
  }
  ok = ::fchmod(fd, 0644) == 0 && ok;
  // The bytes are forced to the disk before the rename gives them the table's name. In these lines
  // the call stands before `&& ok`, so the file is closed even after a failure; the rename has
  // `ok` first and runs only when everything before it worked.
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(temporary.c_str());
  return ok;
}

int ReplayDevice::shut_down(int status, const Screen& picture) {
  int exit_status = status;
  if (!fault_ && !stopped_ && !limited_) {
    const std::vector<std::string>* pictures = nullptr;
    // Looking for one more record makes the reader go on to the end of the body, so its error is
    // asked for after this. The error is tested first because it, too, leaves no record.
    const bool more = upcoming(&pictures) != nullptr;
    if (!reader_.error().empty()) {
      say(reader_.error());
      fault_ = true;
    } else if (more || (log_.end_status && *log_.end_status != status)) {
      say("the session ended before its recording did (at line " +
          std::to_string(more ? current_.line : log_.last_line) +
          "), so the file does not belong to this program");
      fault_ = true;
    } else if (!log_.end_status) {
      say("the recording was cut short after line " + std::to_string(log_.last_line) +
          ", as the session ended; the replay is whole but for the session's end");
      fault_ = true;
    }
  }
  {
    const ReplayScratch::AtHome home(scratch_);
    const int shown_status = shown_on_.shut_down(status, picture);
    // The shown device's own status replaces the session's only when it differs, as when one of
    // its last duties changes it.
    if (shown_status != status) exit_status = shown_status;
  }
  // Only a whole session's table: a replay that ended early leaves the file
  // as it was.
  if (!options_.scores_path.empty() && !fault_ && !stopped_ && !limited_) {
    // The table is read before leave(), which deletes the scratch folder, and written after it,
    // when the working directory is the starting folder again and a relative scores path is found
    // from there.
    const std::optional<std::string> table = scratch_.table();
    scratch_.leave();
    if (!write_scores(table)) {
      std::fprintf(stderr, "%s: cannot write %s: %s\n", options_.program_name.c_str(),
                   excerpt(options_.scores_path, 200).c_str(), std::strerror(errno));
      if (exit_status == 0) exit_status = 1;
    }
  }
  // Does nothing if the folder was left above; it is for the replays that write no table.
  scratch_.leave();
  // The time limit goes before a fault, and a fault before the status of the session or the shown
  // device. A replay the player stopped keeps exit_status.
  if (limited_) return replay_time_limit;
  return fault_ ? replay_not_whole : exit_status;
}

// ---- Starting -------------------------------------------------------------------------

std::optional<ReplayLog> load_replay(const std::string& path, const std::string& program_name,
                                     const std::string& version) {
  std::string why;
  std::optional<std::string> bytes = read_input_file(path, "replay", why);
  if (!bytes) {
    std::fprintf(stderr, "%s: %s\n", program_name.c_str(), why.c_str());
    return std::nullopt;
  }
  ReplayParse parsed = parse_replay(std::move(*bytes));
  if (!parsed.ok()) {
    std::fprintf(stderr, "%s: %s is no replay this program can play: %s\n", program_name.c_str(),
                 excerpt(path, 200).c_str(), parsed.error.c_str());
    return std::nullopt;
  }
  // Another version is only a warning: take() finds any call where the session and the recording
  // differ.
  if (parsed.log.header.program_version != version) {
    std::fprintf(stderr,
                 "%s: %s was recorded by version %s of the game, this is %s; it plays as long "
                 "as the session follows its recording\n",
                 program_name.c_str(), excerpt(path, 200).c_str(),
                 excerpt(parsed.log.header.program_version).c_str(), version.c_str());
  }
  return std::move(parsed.log);
}

std::unique_ptr<ReplayDevice> start_replay(ReplayLog log, Device& shown_on, ReplayScratch& scratch,
                                           const std::string& table_name, ReplayOptions options) {
  std::string error;
  // The recorded table is read from the log here, so this comes before the log is moved into the
  // device.
  if (!scratch.enter(table_name, log.header.scores, error)) {
    std::fprintf(stderr, "%s: %s\n", options.program_name.c_str(), error.c_str());
    return nullptr;
  }
  return std::make_unique<ReplayDevice>(std::move(log), shown_on, scratch, std::move(options));
}

}  // namespace orvane
