#include "platform/pc/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "platform/pc/display.h"
#include "platform/pc/ending.h"
#include "platform/pc/file_output.h"
#include "platform/pc/record_reading.h"
#include "platform/pc/system_files.h"
#include "platform/platform.h"

namespace orvane {

namespace {

// A game waiting for another's save says so after this long.
constexpr auto wait_before_telling = std::chrono::milliseconds(1000);
constexpr long lock_retry_nanoseconds = 10'000'000;

OpenFile& file_for_reading(Platform& pc) {
  OpenFile& f = pc.file;
  if (f.mode == OpenFile::Mode::none) platform_failure(pc, "Bad file number", "no file is open");
  if (f.mode != OpenFile::Mode::input) {
    platform_failure(pc, "Bad file mode", "the file is open for writing");
  }
  return f;
}

OpenFile& file_for_writing(Platform& pc) {
  OpenFile& f = pc.file;
  if (f.mode == OpenFile::Mode::none) platform_failure(pc, "Bad file number", "no file is open");
  if (f.mode == OpenFile::Mode::input) {
    platform_failure(pc, "Bad file mode", "the file is open for reading");
  }
  return f;
}

void rest_a_moment() {
  timespec pause{0, lock_retry_nanoseconds};
  ::nanosleep(&pause, nullptr);
}

// The open input file's bytes, a window at a time.
void fill(ReadBuffer& b, int fd) {
  if (b.bytes.size() != reading::read_window) b.bytes.resize(reading::read_window);
  b.begin = b.end = 0;
  ssize_t got = 0;
  do {
    got = ::read(fd, b.bytes.data(), b.bytes.size());
  } while (got < 0 && errno == EINTR);
  if (got <= 0) {
    b.error = got < 0 ? errno : 0;
    b.ended = true;
    return;
  }
  // Some editors end a text file with Ctrl-Z: the data ends there, and
  // nothing after it is read.
  const std::string_view fresh(b.bytes.data(), static_cast<size_t>(got));
  const size_t stop = fresh.find(reading::ctrl_z);
  b.end = stop == std::string_view::npos ? fresh.size() : stop;
  if (stop != std::string_view::npos) b.ended = true;
}

// The bytes still to read, as the reading rules see them: a source in memory,
// or the open file read as it goes. chunk() is empty only at the end of the
// data.
struct FileSource {
  OpenFile& f;
  std::string_view chunk() {
    ReadBuffer& b = f.input;
    if (b.begin == b.end && !b.ended) fill(b, f.fd);
    return std::string_view(b.bytes.data() + b.begin, b.end - b.begin);
  }
  void advance(size_t n) { f.input.begin += n; }
};

// The open input file: its bytes are read as far as the first record needs.
void open_input(Platform& pc) {
  OpenFile& f = pc.file;
  f.target = followed_target(pc, f.name);
  f.fd = ::open(f.target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (f.fd < 0) open_failure(pc, errno, "");
  struct stat st {};
  if (!is_regular(f.fd, st)) not_a_file(pc);
  f.mode = OpenFile::Mode::input;
}

// A read of the open input file has moved it on; a failed one ends the
// program, and a read of the disk that failed comes first.
void settle_read(Platform& pc, const ReadFailure& failure) {
  const int error = pc.file.input.error;
  if (error != 0) platform_failure(pc, "Device I/O error", system_cause(error, "reading"));
  if (failure.failed()) platform_failure(pc, failure.text, failure.cause);
}

}  // namespace

void open_file(Platform& pc, std::string_view name, FileMode mode) {
  if (pc.file.mode != OpenFile::Mode::none) {
    platform_failure(pc, "File already open", "only one file can be open at a time");
  }
  pc.file = OpenFile{};
  pc.file.name = name;
  switch (mode) {
    case FileMode::input:
      open_input(pc);
      break;
    case FileMode::output:
      open_output(pc);
      break;
    case FileMode::append:
      open_append(pc);
      break;
  }
}

void close_file(Platform& pc) {
  OpenFile& f = pc.file;
  if (f.mode == OpenFile::Mode::output || f.mode == OpenFile::Mode::append) commit_output(pc);
  close_descriptor(f.fd);
  close_descriptor(f.temp_fd);
  pc.file = OpenFile{};
}

void lock_file(Platform& pc, std::string_view name) {
  if (pc.lock.fd >= 0) return;
  pc.lock = FileLock{};
  pc.lock.name = name;
  const std::string target = followed_target(pc, pc.lock.name);
  const auto start = std::chrono::steady_clock::now();
  int told_row = 0;
  for (;;) {
    pc.lock.fd = open_existing(target, O_RDONLY);
    if (pc.lock.fd < 0) open_failure(pc, errno, "");
    struct stat st {};
    if (!is_regular(pc.lock.fd, st)) not_a_file(pc);
    for (;;) {
      // Held now; or the file system keeps no locks (some network shares),
      // and the game goes on without one, as a single game always could.
      if (::flock(pc.lock.fd, LOCK_EX | LOCK_NB) == 0) break;
      if (errno != EWOULDBLOCK && errno != EINTR) break;
      if (told_row == 0 && std::chrono::steady_clock::now() - start >= wait_before_telling) {
        // On a line of its own below whatever the screen shows; taken away
        // again once the wait is over.
        if (pc.screen.cursor_column > 1) print_text(pc, "", EndLine::yes);
        told_row = pc.screen.cursor_row;
        print_text(pc, waiting_for_save_text, EndLine::no);
      }
      present_picture(pc);
      collect_keys(pc);
      rest_a_moment();
    }
    if (still_named(pc.lock.fd, target)) break;
    // The other game's save put a new file under the name while this one
    // waited: the new file is the one to hold.
    close_descriptor(pc.lock.fd);
  }
  pc.lock.target = target;
  if (told_row != 0) {
    move_cursor(pc, static_cast<int16_t>(told_row), 1);
    print_text(pc, std::string(waiting_for_save_text.size(), ' '), EndLine::no);
    move_cursor(pc, static_cast<int16_t>(told_row), 1);
  }
}

void unlock_file(Platform& pc) {
  close_descriptor(pc.lock.fd);
  pc.lock = FileLock{};
}

Flag at_end_of_file(Platform& pc) {
  FileSource s{file_for_reading(pc)};
  const bool at_end = reading::peek(s) < 0;
  settle_read(pc, {});
  return to_flag(at_end);
}

void read_field(Platform& pc, std::string& text, int width) {
  FileSource s{file_for_reading(pc)};
  settle_read(pc, reading::text_field(s, text, width));
}

void read_field(Platform& pc, int16_t& integer) {
  FileSource s{file_for_reading(pc)};
  settle_read(pc, reading::integer_field(s, integer));
}

void read_field(Platform& pc, float& real) {
  FileSource s{file_for_reading(pc)};
  settle_read(pc, reading::real_field(s, real));
}

void write_record(Platform& pc, std::initializer_list<RecordField> fields) {
  file_for_writing(pc);
  write_output(pc, record_line(fields));
}

void settle_open_file(Platform& pc) {
  OpenFile& f = pc.file;
  abandon_output(f);
  close_descriptor(f.fd);
  f = OpenFile{};
  close_descriptor(pc.lock.fd);
  pc.lock = FileLock{};
}

}  // namespace orvane
