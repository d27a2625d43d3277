// Fuzzes key scripts played through the runner's device, recorded, and
// played again. The input is a script; every file it names is kept inside
// the fuzzer's folder. A program that asks the device a fixed round of calls
// plays it under a recording; the recording must read back whole, and
// replayed to the same program it must give every answer again, key for key
// and reading for reading, to the same end.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_scratch.h"
#include "platform/devices/recording_device.h"
#include "platform/devices/replay_device.h"
#include "platform/devices/replay_scratch.h"
#include "platform/devices/sim_device.h"
#include "platform/formats/key_script.h"
#include "platform/pc/screen.h"
#include "support/fake_device.h"

namespace {

using namespace orvane;

constexpr const char* target_name = "key_script_fuzz";
constexpr int most_calls = 5000;

struct Answer {
  double time = -1;
  std::vector<PcKey> keys;
  std::optional<int> end;
};

// The program: a round of the calls the game makes (a frame's clock
// readings and waits, a keyboard read, a wait for a key, a rest, an idle
// wait, a present, a look at the table's lock and a wait for it), each
// answer kept, until the device asks to end.
std::vector<Answer> play(Device& device, const Screen& screen) {
  std::vector<Answer> answers;
  double last_time = 0;
  for (int i = 0; i < most_calls; ++i) {
    DeviceAnswer answer;
    Answer kept;
    switch (i % 11) {
      case 0:
      case 3:
        kept.time = last_time = device.read_time(screen, answer);
        break;
      case 1:
        device.wait_for_tick(0, screen, answer);
        break;
      case 2:
      case 6:
        device.collect_input(screen, answer);
        break;
      case 4:
        device.wait_for_input(WaitKind::key, i % 2 == 0 ? -1 : 1e300, screen, answer);
        break;
      case 5:
        device.wait_for_input(WaitKind::rest, static_cast<double>(i) / 100, screen, answer);
        break;
      case 7:
        device.wait_for_input(WaitKind::idle, static_cast<double>(i) / 10, screen, answer);
        break;
      case 9:
        // Whether another game holds the table: now and then it does.
        kept.time = device.another_game_holds_file(i % 4 == 1) ? 1 : 0;
        break;
      case 10:
        // A lock wait lasts real time on the runner: here one already over.
        device.wait_for_input(WaitKind::lock, last_time, screen, answer);
        break;
      default:
        device.present(screen, answer);
        break;
    }
    kept.keys.assign(answer.keys.begin(), answer.keys.end());
    kept.end = answer.end_status;
    answers.push_back(kept);
    if (answer.end_status) break;
  }
  return answers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ScriptParse parsed =
      parse_key_script(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed.ok()) {
    if (!orvane::fuzzing::printable_message(parsed.error, 400)) {
      orvane::fuzzing::fault(target_name, "a refusal that is not a short message");
    }
    return 0;
  }
  const std::filesystem::path& folder = orvane::fuzzing::empty_scratch_folder();
  int n = 0;
  for (ScriptCommand& c : parsed.script.commands) {
    if (c.path.empty()) continue;
    c.path = (folder / ("file-" + std::to_string(n++))).string();
  }
  SimOptions options;
  options.script = std::move(parsed.script);
  options.limit = 600;
  SimDevice sim(std::move(options));
  Screen screen;
  reset_screen(screen, 9);

  const std::string replay = (folder / "session.orv").string();
  std::string why;
  std::FILE* out =
      open_recording(replay, {(folder / "ORVSA$4.DAT").string()}, folder.string(), why);
  if (out == nullptr) orvane::fuzzing::fault(target_name, "cannot record: " + why);
  std::vector<Answer> recorded;
  int recorded_status = 0;
  {
    RecordingDevice recording(sim, out, replay, "fuzz", std::nullopt, [&sim] { return sim.now(); });
    recorded = play(recording, screen);
    recorded_status = recording.shut_down(recorded.back().end.value_or(0), screen);
  }

  std::optional<ReplayLog> log = load_replay(replay, target_name, "fuzz");
  if (!log) orvane::fuzzing::fault(target_name, "the recording cannot be replayed");
  if (log->end_status != recorded.back().end.value_or(0)) {
    orvane::fuzzing::fault(target_name, "the recording ends otherwise");
  }
  testing::FakeDevice shown;
  ReplayScratch scratch;
  ReplayOptions how;
  how.file_name = replay;
  how.program_name = target_name;
  std::unique_ptr<ReplayDevice> device =
      start_replay(std::move(*log), shown, scratch, "ORVSA$4.DAT", how);
  if (!device) orvane::fuzzing::fault(target_name, "no scratch folder");
  const std::vector<Answer> replayed = play(*device, screen);
  if (replayed.size() != recorded.size()) {
    orvane::fuzzing::fault(target_name, "replayed to " + std::to_string(replayed.size()) +
                                            " calls of " + std::to_string(recorded.size()));
  }
  for (size_t i = 0; i < recorded.size(); ++i) {
    const Answer& a = recorded[i];
    const Answer& b = replayed[i];
    bool same = a.time == b.time && a.end == b.end && a.keys.size() == b.keys.size();
    for (size_t k = 0; same && k < a.keys.size(); ++k) {
      same = a.keys[k].code == b.keys[k].code && a.keys[k].scan == b.keys[k].scan;
    }
    if (!same)
      orvane::fuzzing::fault(target_name, "call " + std::to_string(i) + " answered otherwise");
  }
  if (device->shut_down(recorded.back().end.value_or(0), screen) != recorded_status &&
      recorded_status != 1) {
    orvane::fuzzing::fault(target_name, "the replay ends with another status");
  }
  return 0;
}
