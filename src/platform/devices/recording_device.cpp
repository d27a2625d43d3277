#include "platform/devices/recording_device.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

namespace orvane {

std::optional<std::string> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  if (in.bad()) return std::nullopt;
  return bytes;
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

bool RecordingDevice::offers_mode(int16_t mode) {
  return Adapter{header_.offers_mode}.offers(mode);
}

double RecordingDevice::read_time(const Screen& picture, DeviceAnswer& answer) {
  // Held to whole microseconds, never going back: what the replay will say.
  int64_t time_us = replay_microseconds(played_.read_time(picture, answer));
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
  switch (kind) {
    case WaitKind::key:
      record(ReplayCall::wait_for_key, answer);
      break;
    case WaitKind::idle:
      record(ReplayCall::wait_idle, answer);
      break;
    case WaitKind::rest:
      record(ReplayCall::wait_rest, answer);
      break;
    case WaitKind::lock:
      record(ReplayCall::wait_lock, answer);
      break;
  }
}

bool RecordingDevice::another_game_holds_file(bool as_found) {
  const bool held = played_.another_game_holds_file(as_found);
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
  if (!r.keys.empty() || r.end_status) r.stamp_us = replay_microseconds(clock_());
  writer_.add(r);
  // The pictures the played device saved during the call (the window's
  // PrintScreen), where a replay could write them again.
  for (const std::string& name : answer.pictures_saved) {
    if (is_plain_picture_name(name)) writer_.add_picture(name);
  }
  write(writer_.take());
}

int RecordingDevice::shut_down(int status, const Screen& picture) {
  writer_.add_end(status);
  write(writer_.take());
  if (out_ != nullptr && std::fclose(out_) != 0 && !failed_) {
    std::fprintf(stderr, "orvane: cannot write the replay %s: %s\n", file_name_.c_str(),
                 std::strerror(errno));
  }
  out_ = nullptr;
  return played_.shut_down(status, picture);
}

void RecordingDevice::write(const std::string& text) {
  if (text.empty() || out_ == nullptr || failed_) return;
  // Each line goes out at once: a session killed now keeps its replay.
  if (std::fwrite(text.data(), 1, text.size(), out_) != text.size() || std::fflush(out_) != 0) {
    // The game goes on; only its replay stops here.
    std::fprintf(stderr, "orvane: cannot write the replay %s: %s; the session goes on unrecorded\n",
                 file_name_.c_str(), std::strerror(errno));
    failed_ = true;
  }
}

}  // namespace orvane
