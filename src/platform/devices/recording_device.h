#pragma once
// Records a session: a device that plays on another and writes what crossed
// the seam into a replay file as it goes, each line flushed, so a session
// that is killed or closed keeps its replay up to that moment. The program
// gets the other device's answers, its clock readings held to whole
// microseconds, as the file keeps them.

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/formats/replay_file.h"

namespace orvane {

// A file's bytes as they are now; none when it is missing or cannot be read
// (a directory, a device, anything far larger than a score table).
std::optional<std::string> file_bytes(const std::string& path);

// The replay file to record into, opened; none, with why in `why`, when it
// cannot be written or is a file the session writes itself: `written` are
// the files it writes by name (the score table first), `folder` where the
// game makes the table's temporaries and its pictures (orvane-NNN.png).
std::FILE* open_recording(const std::string& path, const std::vector<std::string>& written,
                          const std::string& folder, std::string& why);

class RecordingDevice : public Device {
 public:
  // `played`: the device the session is played on; `out`: the replay file,
  // open for writing (the recording closes it at the end); `clock`: seconds
  // since start on the played device's time, for when keys arrive.
  RecordingDevice(Device& played, std::FILE* out, std::string file_name,
                  std::string program_version, std::optional<std::string> scores,
                  std::function<double()> clock);

  bool offers_mode(int16_t mode) override;
  bool offers_80_columns_in_mode_1() override { return header_.offers_80_columns_in_mode_1; }
  double start_time_of_day() override { return header_.start_time_of_day; }
  double read_time(const Screen& picture, DeviceAnswer& answer) override;
  void collect_input(const Screen& picture, DeviceAnswer& answer) override;
  void wait_for_input(WaitKind kind, double until, const Screen& picture,
                      DeviceAnswer& answer) override;
  void wait_for_tick(double next_tick, const Screen& picture, DeviceAnswer& answer) override;
  void present(const Screen& picture, DeviceAnswer& answer) override;
  // The played device's word, recorded when the file was held.
  bool another_game_holds_file(bool as_found) override;
  bool counting_takes_time() override { return header_.counting_takes_time; }
  bool full_buffer_loses_keys() override { return header_.full_buffer_loses_keys; }
  void text_printed(std::string_view text, bool end_line) override;
  int shut_down(int status, const Screen& picture) override;

 private:
  void record(ReplayCall call, const DeviceAnswer& answer, int64_t delta_us = 0);
  void write(const std::string& text);

  Device& played_;
  std::FILE* out_;
  std::string file_name_;
  std::function<double()> clock_;
  ReplayHeader header_;
  ReplayWriter writer_;
  int64_t last_time_us_ = 0;
  bool failed_ = false;
  std::string failure_;  // why the recording stopped
};

}  // namespace orvane
