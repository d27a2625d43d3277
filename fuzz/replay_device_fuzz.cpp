// Fuzzes a replay played through the replay device. The input is a replay
// file's bytes, its first byte aside: the program that plays it asks for
// exactly the calls the file holds, except that at the call the first byte
// picks it asks for another (a program that parts from its recording). The
// device must answer each call as recorded, end where the program parts or
// the file ends, write pictures only as orvane-NNN.png files made anew in the
// pictures folder, write the table only for a whole session, and end with
// the recorded status or 2 (4 at the time limit).

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_scratch.h"
#include "platform/devices/replay_device.h"
#include "platform/devices/replay_scratch.h"
#include "platform/formats/replay_file.h"
#include "platform/pc/screen.h"
#include "support/fake_device.h"

namespace {

using namespace orvane;

constexpr const char* target_name = "replay_device_fuzz";
// The calls played of one input at most: the rest of a long file is cut off
// by the time limit.
constexpr uint64_t most_played = 200000;
constexpr int64_t replay_limit_us = 100000000;  // 100 s

void ask(ReplayDevice& device, ReplayCall call, const Screen& screen, DeviceAnswer& answer) {
  switch (call) {
    case ReplayCall::read_time:
      device.read_time(screen, answer);
      break;
    case ReplayCall::collect_input:
      device.collect_input(screen, answer);
      break;
    case ReplayCall::wait_for_key:
      device.wait_for_input(WaitKind::key, -1, screen, answer);
      break;
    case ReplayCall::wait_idle:
      device.wait_for_input(WaitKind::idle, 1, screen, answer);
      break;
    case ReplayCall::wait_rest:
      device.wait_for_input(WaitKind::rest, 1, screen, answer);
      break;
    case ReplayCall::wait_lock:
      device.wait_for_input(WaitKind::lock, 1, screen, answer);
      break;
    case ReplayCall::file_held:
      // The game asks whether another game holds the table; the recording says.
      if (!device.another_game_holds_file(false) && !answer.end_status) {
        answer.end_status = replay_not_whole;
      }
      break;
    case ReplayCall::wait_for_tick:
      device.wait_for_tick(0, screen, answer);
      break;
    case ReplayCall::present:
      device.present(screen, answer);
      break;
  }
}

ReplayCall other_than(ReplayCall call) {
  return call == ReplayCall::present ? ReplayCall::collect_input : ReplayCall::present;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t parting = data[0] == 0 ? SIZE_MAX : data[0];
  ReplayParse parsed = parse_replay(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  if (!parsed.ok()) return 0;

  const std::filesystem::path& folder = orvane::fuzzing::empty_scratch_folder();
  const std::filesystem::path pictures = folder / "pictures";
  const std::filesystem::path scores = folder / "scores.dat";
  std::filesystem::create_directory(pictures);
  // A file of the pictures' name already there, and a link: neither is written.
  {
    std::FILE* kept = std::fopen((pictures / "orvane-002.png").c_str(), "wb");
    std::fputs("kept", kept);
    std::fclose(kept);
    std::filesystem::create_symlink(folder / "outside", pictures / "orvane-003.png");
    std::FILE* table = std::fopen(scores.c_str(), "wb");
    std::fputs("before", table);
    std::fclose(table);
  }

  // The calls the program will ask for, read from the same file.
  const ReplayLog log = parsed.log;
  std::vector<ReplayRecord> recent;
  ReplayReader reader(log.body, log.body_line);

  testing::FakeDevice shown;
  ReplayScratch scratch;
  ReplayOptions how;
  how.file_name = "fuzzed.orv";
  how.program_name = target_name;
  how.pictures_folder = pictures.string();
  how.scores_path = scores.string();
  how.limit_us = replay_limit_us;
  std::unique_ptr<ReplayDevice> device =
      start_replay(std::move(parsed.log), shown, scratch, "ORVSA$4.DAT", how);
  if (!device) orvane::fuzzing::fault(target_name, "no scratch folder");

  Screen screen;
  reset_screen(screen, 9);
  std::optional<int> ended;
  uint64_t played = 0;
  bool parted = false;
  auto play = [&](const ReplayRecord& r) {
    if (ended || played >= most_played) return;
    DeviceAnswer answer;
    const bool part = played == parting;
    ask(*device, part ? other_than(r.call) : r.call, screen, answer);
    ++played;
    if (part) {
      if (answer.end_status != replay_not_whole)
        orvane::fuzzing::fault(target_name, "parted, went on");
      parted = true;
      ended = answer.end_status;
      return;
    }
    if (answer.end_status) {
      ended = answer.end_status;
      return;
    }
    if (answer.keys.size() != r.keys.size()) orvane::fuzzing::fault(target_name, "other keys");
  };
  ReplayRecord r;
  while (!ended && played < most_played && reader.next(r)) {
    if (r.repeat_lines == 0) {
      play(r);
      recent.push_back(r);
      continue;
    }
    for (uint32_t i = 0; i < r.repeat_times && !ended && played < most_played; ++i) {
      for (size_t k = recent.size() - r.repeat_lines; k < recent.size(); ++k) play(recent[k]);
    }
    recent.clear();
  }
  // The program asks once more when the file has run out without an end.
  if (!ended && played < most_played && !log.end_status) {
    DeviceAnswer answer;
    device->collect_input(screen, answer);
    if (answer.end_status != replay_not_whole)
      orvane::fuzzing::fault(target_name, "played past a cut");
    ended = answer.end_status;
  }
  const int status = device->shut_down(ended.value_or(log.end_status.value_or(0)), screen);
  if (status != replay_not_whole && status != replay_time_limit && status != 1 &&
      (!log.end_status || status != *log.end_status)) {
    orvane::fuzzing::fault(target_name, "ended with status " + std::to_string(status));
  }
  if (parted && status != replay_not_whole)
    orvane::fuzzing::fault(target_name, "parted, yet whole");

  // Only the game's names, only new files; the table only for a whole session.
  for (const auto& entry : std::filesystem::directory_iterator(pictures)) {
    const std::string name = entry.path().filename().string();
    if (!is_game_picture_name(name)) orvane::fuzzing::fault(target_name, "a picture named " + name);
  }
  if (std::filesystem::exists(folder / "outside"))
    orvane::fuzzing::fault(target_name, "through a link");
  std::FILE* kept = std::fopen((pictures / "orvane-002.png").c_str(), "rb");
  char head[5] = {};
  if (kept == nullptr || std::fread(head, 1, 4, kept) != 4 || std::string(head) != "kept") {
    orvane::fuzzing::fault(target_name, "a picture written over a file");
  }
  std::fclose(kept);
  if (status == replay_not_whole || status == replay_time_limit) {
    std::FILE* table = std::fopen(scores.c_str(), "rb");
    char was[7] = {};
    if (table == nullptr || std::fread(was, 1, 6, table) != 6 || std::string(was) != "before") {
      orvane::fuzzing::fault(target_name, "a replay not whole wrote its table");
    }
    std::fclose(table);
  }
  return 0;
}
