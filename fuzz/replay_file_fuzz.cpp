// Fuzzes the reading of a replay file. The input is the file's bytes. A file
// that is refused says why in a short printable message naming its line. A
// file that is read holds no more calls than its length allows, and its
// calls, written again through the recording's writer, read back as the same
// calls.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_scratch.h"
#include "platform/formats/replay_file.h"

namespace {

using namespace orvane;

constexpr const char* target_name = "replay_file_fuzz";
// Inputs whose repetitions unroll to more calls than this are read, not
// written again: the fuzzer's time goes to more inputs.
constexpr uint64_t most_rewritten = 100000;

// Every call as the replay device meets it, repetitions unrolled.
std::vector<ReplayRecord> unrolled(const ReplayLog& log) {
  std::vector<ReplayRecord> calls, recent;
  ReplayReader reader(log.body, log.body_line);
  ReplayRecord r;
  while (reader.next(r)) {
    if (r.repeat_lines == 0) {
      calls.push_back(r);
      recent.push_back(r);
      continue;
    }
    if (recent.size() < r.repeat_lines)
      orvane::fuzzing::fault(target_name, "a repetition of nothing");
    for (uint32_t i = 0; i < r.repeat_times; ++i) {
      for (size_t k = recent.size() - r.repeat_lines; k < recent.size(); ++k) {
        calls.push_back(recent[k]);
        calls.back().pictures.clear();
      }
    }
    calls.back().pictures = r.pictures;
    recent.clear();
  }
  if (!reader.error().empty()) orvane::fuzzing::fault(target_name, "read twice, read otherwise");
  return calls;
}

bool same_calls(const ReplayRecord& a, const ReplayRecord& b) {
  return a.call == b.call && a.delta_us == b.delta_us && a.keys.size() == b.keys.size() &&
         a.end_status == b.end_status && a.pictures == b.pictures &&
         (a.keys.empty() && !a.end_status ? true : a.stamp_us == b.stamp_us) && [&] {
           for (size_t i = 0; i < a.keys.size(); ++i) {
             if (a.keys[i].code != b.keys[i].code || a.keys[i].scan != b.keys[i].scan) return false;
           }
           return true;
         }();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const ReplayParse parsed = parse_replay(bytes);
  if (!parsed.ok()) {
    if (parsed.error.compare(0, 5, "line ") != 0 ||
        !orvane::fuzzing::printable_message(parsed.error, 400)) {
      orvane::fuzzing::fault(target_name, "a refusal that is not a short line's message: " +
                                              parsed.error.substr(0, 200));
    }
    return 0;
  }
  const ReplayLog& log = parsed.log;
  if (log.calls > most_replay_calls(log.length_us)) {
    orvane::fuzzing::fault(target_name, "more calls than the length allows");
  }
  if (log.calls > most_rewritten) return 0;
  const std::vector<ReplayRecord> calls = unrolled(log);
  if (calls.size() != log.calls) orvane::fuzzing::fault(target_name, "the calls counted otherwise");

  // Written again as a recording writes them.
  ReplayWriter writer;
  for (const ReplayRecord& r : calls) {
    writer.add(r);
    for (const std::string& name : r.pictures) writer.add_picture(name);
  }
  // Ended, so that a repetition still being counted is written too (a cut
  // file's calls are all whole).
  writer.add_end(log.end_status.value_or(0));
  const ReplayParse again = parse_replay(replay_header_text(log.header) + writer.take());
  if (!again.ok()) orvane::fuzzing::fault(target_name, "written again, refused: " + again.error);
  if (again.log.end_status != log.end_status.value_or(0)) {
    orvane::fuzzing::fault(target_name, "another end");
  }
  const std::vector<ReplayRecord> back = unrolled(again.log);
  if (back.size() != calls.size())
    orvane::fuzzing::fault(target_name, "written again, other calls");
  for (size_t i = 0; i < calls.size(); ++i) {
    if (!same_calls(calls[i], back[i])) {
      orvane::fuzzing::fault(target_name, "call " + std::to_string(i) + " written again differs");
    }
  }
  const ReplayHeader& a = log.header;
  const ReplayHeader& b = again.log.header;
  if (a.program_version != b.program_version || a.scores != b.scores ||
      a.start_time_of_day != b.start_time_of_day ||
      a.counting_takes_time != b.counting_takes_time ||
      a.full_buffer_loses_keys != b.full_buffer_loses_keys ||
      a.offers_80_columns_in_mode_1 != b.offers_80_columns_in_mode_1) {
    orvane::fuzzing::fault(target_name, "the header written again differs");
  }
  return 0;
}
