/*
 * Stands between the game and another device: calls go on to the played device, and its answers
 * are written as a replay while the session runs. open_recording first chooses the file, turning
 * down paths the session itself writes; the constructor then writes a header of the device's fixed
 * traits. After that the forwarded calls meet in record, which turns an answer into text through
 * writer_ and hands it to write. A failed write stops the recording but not the game, and
 * shut_down closes the file before it ends the played device.
 */
#include "platform/devices/recording_device.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "platform/formats/input_file.h"

namespace orvane {

std::optional<std::string> file_bytes(const std::string& path) {
  std::string why;
  return read_input_file(path, "file", why, size_t{64} << 20);
}

namespace {

// The path as it stands, its folder's links resolved, for comparing names.
std::filesystem::path resolved(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec).lexically_normal();
  // Links are resolved in the part of the path that exists and the rest is appended, so a replay
  // not yet created can still be compared.
  std::filesystem::path whole = std::filesystem::weakly_canonical(absolute, ec);
  return ec ? absolute : whole;
}

// Device and inode numbers also match hard links, which differ in name; names decide only when
// either file cannot be examined.
bool same_file(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0) {
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }
  return resolved(a) == resolved(b);
}

}  // namespace

// Returns a stream the caller must close, or null with the reason in `why`. The names are checked
// before the open, because O_TRUNC would already have emptied a file the session needs. The first
// entry of `written` is taken to be the score table.
std::FILE* open_recording(const std::string& path, const std::vector<std::string>& written,
                          const std::string& folder, std::string& why) {
  const std::string shown = excerpt(path, 200);
  for (const std::string& other : written) {
    if (!other.empty() && same_file(path, other)) {
      why = "the replay " + shown + " would be written over " +
            (other == written.front() ? std::string("the score table") : excerpt(other, 200)) +
            ", which the session writes itself";
      return nullptr;
    }
  }
  const std::filesystem::path where = resolved(path);
  const std::string name = where.filename().string();
  if (where.parent_path() == resolved(folder.empty() ? "." : folder) && !written.empty()) {
    const std::string table = std::filesystem::path(written.front()).filename().string();
    // With a table named "scores", both "scores.7.new" and "scores.new" match: the dot may serve
    // the prefix and the ending at once.
    const bool temporary = name.size() > table.size() + 1 &&
                           name.compare(0, table.size() + 1, table + ".") == 0 &&
                           name.size() >= 4 && name.compare(name.size() - 4, 4, ".new") == 0;
    if (temporary || is_game_picture_name(name)) {
      why = "the replay " + shown + " takes a name the game gives its own files";
      return nullptr;
    }
  }
  // Not blocking: a FIFO with no reader is refused, not waited on.
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) {
    why = "cannot write the replay " + shown + ": " + std::strerror(errno);
    return nullptr;
  }
  struct stat st {};
  // Examines the opened descriptor, not the path, so the file tested is the one written. Character
  // devices such as /dev/null pass.
  if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISCHR(st.st_mode))) {
    why = "cannot write the replay " + shown + ": not an ordinary file";
    ::close(fd);
    return nullptr;
  }
  // O_NONBLOCK was wanted for the open alone; later writes should wait rather than fail.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  // From here the stream owns the descriptor, which is closed by hand only if no stream was made.
  std::FILE* out = ::fdopen(fd, "wb");
  if (out == nullptr) {
    why = "cannot write the replay " + shown + ": " + std::strerror(errno);
    ::close(fd);
  }
  return out;
}

RecordingDevice::RecordingDevice(Device& played, std::FILE* out, std::string file_name,
                                 std::string program_version, std::optional<std::string> scores,
                                 std::function<double()> clock)
    : played_(played), out_(out), file_name_(std::move(file_name)), clock_(std::move(clock)) {
  header_.program_version = std::move(program_version);
  for (size_t m = 0; m < display_modes.size(); ++m) {
    header_.offers_mode[m] = played_.offers_mode(display_modes[m].mode);
  }
  header_.offers_80_columns_in_mode_1 = played_.offers_80_columns_in_mode_1();
  header_.counting_takes_time = played_.counting_takes_time();
  header_.full_buffer_loses_keys = played_.full_buffer_loses_keys();
  header_.start_time_of_day = played_.start_time_of_day();
  header_.scores = std::move(scores);
  write(replay_header_text(header_));
}

// Answered from the header, so the game is told just what the replay states.
bool RecordingDevice::offers_mode(int16_t mode) {
  return Adapter{header_.offers_mode}.offers(mode);
}

double RecordingDevice::read_time(const Screen& picture, DeviceAnswer& answer) {
  // Held to whole microseconds, never going back: what the replay will say.
  int64_t time_us = replay_microseconds(played_.read_time(picture, answer));
  // If the last time was 1,000,000 and the device now gives 999,990, the time stays at 1,000,000
  // and the recorded step is 0; a following 1,000,250 records 250. The game receives this same
  // rounded time, so adding up the steps reproduces it.
  if (time_us < last_time_us_) time_us = last_time_us_;
  record(ReplayCall::read_time, answer, time_us - last_time_us_);
  last_time_us_ = time_us;
  return replay_seconds(time_us);
}

void RecordingDevice::collect_input(const Screen& picture, DeviceAnswer& answer) {
  played_.collect_input(picture, answer);
  record(ReplayCall::collect_input, answer);
}

void RecordingDevice::wait_for_input(WaitKind kind, double until, const Screen& picture,
                                     DeviceAnswer& answer) {
  played_.wait_for_input(kind, until, picture, answer);
  record(replay_wait_call(kind), answer);
}

bool RecordingDevice::another_game_holds_file(bool as_found) {
  const bool held = played_.another_game_holds_file(as_found);
  // Only a yes leaves a record.
  if (held) record(ReplayCall::file_held, DeviceAnswer{});
  return held;
}

void RecordingDevice::wait_for_tick(double next_tick, const Screen& picture, DeviceAnswer& answer) {
  played_.wait_for_tick(next_tick, picture, answer);
  record(ReplayCall::wait_for_tick, answer);
}

void RecordingDevice::present(const Screen& picture, DeviceAnswer& answer) {
  played_.present(picture, answer);
  record(ReplayCall::present, answer);
}

void RecordingDevice::text_printed(std::string_view text, bool end_line) {
  played_.text_printed(text, end_line);
}

void RecordingDevice::record(ReplayCall call, const DeviceAnswer& answer, int64_t delta_us) {
  ReplayRecord r;
  r.call = call;
  r.delta_us = delta_us;
  r.keys.assign(answer.keys.begin(), answer.keys.end());
  r.end_status = answer.end_status;
  // The clock is read only for answers that carry keys or an end status.
  if (!r.keys.empty() || r.end_status) r.stamp_us = replay_microseconds(clock_());
  writer_.add(r);
  // The pictures the played device saved during the call (the window's
  // PrintScreen), where a replay could write them again.
  for (const std::string& name : answer.pictures_saved) {
    if (is_game_picture_name(name)) writer_.add_picture(name);
  }
  write(writer_.take());
}

int RecordingDevice::shut_down(int status, const Screen& picture) {
  writer_.add_end(status);
  // The end is written and the file closed first, since a played device's shut_down may never
  // return, as on the web page.
  write(writer_.take());
  // Closing can itself report a failed write; an earlier failure keeps its own reason.
  if (out_ != nullptr && std::fclose(out_) != 0 && !failed_) {
    failed_ = true;
    failure_ = std::strerror(errno);
  }
  out_ = nullptr;
  const int played_status = played_.shut_down(status, picture);
  if (!failed_) return played_status;
  // Said last, where the player sees it: the file holds the session only up
  // to the write that failed. The status stays the game's: the game itself
  // ended as it ended.
  std::fprintf(stderr,
               "orvane: the replay %s is cut short (%s): it holds the session only up to "
               "there\n",
               excerpt(file_name_, 200).c_str(), failure_.c_str());
  return played_status;
}

void RecordingDevice::write(const std::string& text) {
  if (text.empty() || out_ == nullptr || failed_) return;
  // Each line goes out at once: a session killed now keeps its replay.
  if (std::fwrite(text.data(), 1, text.size(), out_) != text.size() || std::fflush(out_) != 0) {
    // The game goes on; only its replay stops here.
    failure_ = std::strerror(errno);
    std::fprintf(stderr, "orvane: cannot write the replay %s: %s; the session goes on unrecorded\n",
                 excerpt(file_name_, 200).c_str(), failure_.c_str());
    // Stays set, so later calls write nothing and the message above appears once.
    failed_ = true;
  }
}

}  // namespace orvane
