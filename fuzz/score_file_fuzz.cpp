// Fuzzes the loading of the score file. The input is the file's bytes, read
// field by field in load_score_table's order. A damaged file may fail only
// with the texts the game knows. A file that loads must load the same through
// the platform; the table saved from it must load again, row for row, and
// save again to the same bytes.

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/files.h"
#include "platform/pc/number_text.h"
#include "platform/platform.h"
#include "scores/score_file.h"
#include "support/fake_device.h"
#include "support/score_records.h"

namespace {

using namespace orvane;

[[noreturn]] void fault(const std::string& what) {
  std::fprintf(stderr, "score_file_fuzz: %s\n", what.c_str());
  std::abort();
}

// The fields that load_score_table reads, in its order and with its names
// made storable, over the bytes: the table, and the failure that would end
// the program.
struct Reading {
  ScoreTable table;
  ReadFailure failure;
};

Reading read_rows(std::string_view bytes) {
  Reading r;
  FieldReader reader{file_data(bytes)};
  while (!reader.at_end() && r.table.count < max_score_rows) {
    r.table.count = static_cast<int16_t>(r.table.count + 1);
    ScoreEntry& row = r.table.row(r.table.count);
    r.failure = orvane::testing::read_score_fields(reader, row);
    row.name = storable_name(row.name);
    if (r.failure.failed()) break;
  }
  return r;
}

bool same_bits(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string row_text(const ScoreEntry& row) {
  return "\"" + row.name + "\" " + std::to_string(row.attacks) + " " +
         std::to_string(row.destroyed) + " " + real_text(row.percentage);
}

void expect_same_tables(const ScoreTable& a, const ScoreTable& b, const char* what) {
  if (a.count != b.count) {
    fault(std::string(what) + ": " + std::to_string(a.count) + " rows against " +
          std::to_string(b.count));
  }
  for (int16_t n = 1; n <= a.count; ++n) {
    const ScoreEntry& x = a.row(n);
    const ScoreEntry& y = b.row(n);
    if (x.name != y.name || x.attacks != y.attacks || x.destroyed != y.destroyed ||
        !same_bits(x.percentage, y.percentage)) {
      fault(std::string(what) + ", row " + std::to_string(n) + ": " + row_text(x) + " against " +
            row_text(y));
    }
  }
}

// The bytes that the score operations write for the table.
std::string saved_bytes(const ScoreTable& table) {
  std::string bytes;
  for (int16_t n = 1; n <= table.count; ++n) {
    const ScoreEntry& row = table.row(n);
    bytes += record_line({std::string_view(row.name), row.attacks, row.destroyed, row.percentage});
  }
  return bytes;
}

std::string file_bytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

Platform& platform() {
  static testing::FakePc fake;
  return fake.pc;
}

// The score file lies in the current directory: each input is run in a
// scratch directory of the fuzzer's own, in memory where the machine has one,
// and the directory the fuzzer started in is the current one again between
// inputs, for the corpus and the findings.
struct Places {
  std::filesystem::path scratch;
  int scratch_dir = -1;
  int start_dir = -1;
};

Places& places() {
  static Places p;
  return p;
}

void remove_scratch() {
  std::error_code ignored;
  std::filesystem::remove_all(places().scratch, ignored);
}

struct InScratch {
  InScratch() {
    if (::fchdir(places().scratch_dir) != 0) fault("cannot enter the scratch directory");
  }
  ~InScratch() {
    if (::fchdir(places().start_dir) != 0) fault("cannot leave the scratch directory");
  }
  InScratch(const InScratch&) = delete;
  InScratch& operator=(const InScratch&) = delete;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::exists("/dev/shm", ec)
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
  std::string pattern = (base / "orvane-fuzz-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) fault("cannot make a scratch directory");
  Places& p = places();
  p.scratch = pattern;
  p.scratch_dir = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  p.start_dir = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (p.scratch_dir < 0 || p.start_dir < 0) fault("cannot open the directories");
  std::atexit(remove_scratch);

  // A crash happens inside the scratch directory: unless told otherwise, its
  // input is written where the fuzzer started.
  static std::vector<std::string> words(*argv, *argv + *argc);
  static std::vector<char*> pointers;
  bool prefix_given = false;
  for (const std::string& w : words) {
    prefix_given = prefix_given || w.rfind("-artifact_prefix=", 0) == 0;
  }
  if (!prefix_given) {
    words.insert(words.begin() + 1,
                 "-artifact_prefix=" + std::filesystem::current_path().string() + "/");
    for (std::string& w : words) pointers.push_back(w.data());
    pointers.push_back(nullptr);
    *argc = static_cast<int>(words.size());
    *argv = pointers.data();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Reading reading = read_rows(bytes);
  const ScoreTable& table = reading.table;

  if (table.count < 0 || table.count > max_score_rows) fault("more than ten rows");
  for (int16_t n = 1; n <= table.count; ++n) {
    if (table.row(n).name.size() != static_cast<size_t>(name_width)) fault("a name of other width");
  }
  if (reading.failure.failed()) {
    if (reading.failure.text != "Input past end of file" && reading.failure.text != "Overflow") {
      fault("an unknown failure: " + reading.failure.text);
    }
    if (reading.failure.cause.empty()) fault("a failure without its cause");
    return 0;  // the program would end here with the failure's message
  }

  // The platform's own load of the same file.
  const InScratch here;
  Platform& pc = platform();
  {
    std::ofstream out(score_file_name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  const ScoreTable loaded = load_score_table(pc);
  close_file(pc);
  expect_same_tables(table, loaded, "the platform's load differs");

  // Saved as the score operations save it, the table loads again.
  open_file(pc, score_file_name, FileMode::output);
  for (int16_t n = 1; n <= table.count; ++n) write_score_record(pc, table.row(n));
  close_file(pc);
  const std::string saved = file_bytes(score_file_name);
  const Reading again = read_rows(saved);
  if (again.failure.failed()) {
    fault("the saved table does not load: " + again.failure.text + " (" + again.failure.cause +
          ")");
  }
  ScoreTable expected = table;
  for (int16_t n = 1; n <= expected.count; ++n) {
    ScoreEntry& row = expected.row(n);
    row.percentage = real_value(real_text(row.percentage));
  }
  expect_same_tables(expected, again.table, "the saved table loads otherwise");

  // Saved again, it keeps its bytes. A percentage outside 0.001 to 100, which
  // only an edited file holds, may change its text once more where seven
  // digits fall on a power of ten, and then keeps it.
  const std::string resaved = saved_bytes(again.table);
  if (resaved != saved) {
    for (int16_t n = 1; n <= table.count; ++n) {
      const float p = std::fabs(table.row(n).percentage);
      if ((p == 0 || (p >= 0.001f && p <= 100)) &&
          real_text(again.table.row(n).percentage) != real_text(table.row(n).percentage)) {
        fault("saved again, row " + std::to_string(n) + " changes its bytes");
      }
    }
    if (saved_bytes(read_rows(resaved).table) != resaved) fault("the saved bytes do not settle");
  }
  return 0;
}
