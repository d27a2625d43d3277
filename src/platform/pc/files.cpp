#include "platform/pc/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/pc/display.h"
#include "platform/pc/ending.h"
#include "platform/pc/file_output.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/record_reading.h"
#include "platform/pc/system_files.h"
#include "platform/platform.h"

namespace orvane {

namespace {

// A game waiting for another's save says so after this long, and tries the
// lock again this often.
constexpr double wait_before_telling = 1.0;
constexpr double lock_retry_seconds = 0.01;
// A wait for the lock of the storage that other games share apart from the
// file system hears the keys and shows the picture this often.
constexpr double storage_wait_seconds = 0.1;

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

// The open input file's bytes, a whole window at a time (a network file
// system may hand out less than asked at once).
void fill(ReadBuffer& b, int fd) {
  if (b.bytes.size() != reading::read_window) b.bytes.resize(reading::read_window);
  b.begin = b.end = 0;
  size_t got = 0;
  while (got < b.bytes.size()) {
    const ssize_t put = ::read(fd, b.bytes.data() + got, b.bytes.size() - got);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) b.error = errno;
    if (put <= 0) break;
    got += static_cast<size_t>(put);
  }
  if (got == 0) {
    b.ended = true;
    return;
  }
  if (got < b.bytes.size()) b.ended = true;
  // Some editors end a text file with Ctrl-Z: the data ends there, and
  // nothing after it is read.
  const std::string_view fresh(b.bytes.data(), got);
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

// A wait for another game's save, through the device like every wait: its
// time is the device's, each retry a lock wait of the device's, and whether
// the file is held at each try the device has the last word on (a replay
// waits where its recording waited). After a moment it says so on a line of
// its own below whatever the screen shows, taken away again once the wait is
// over. Where the wait is for a save of this game's, Esc offers to give the
// save up.
class SaveWait {
 public:
  SaveWait(Platform& pc, bool may_give_up) : pc_(pc), may_give_up_(may_give_up) {}

  // Whether to wait, now that the file system found the lock `as_found`.
  bool held(LockTry as_found) {
    return pc_.device.another_game_holds_file(as_found == LockTry::busy);
  }

  // One retry's wait; false when the player gave the save up.
  bool wait() {
    const double now = device_time(pc_);
    if (start_ < 0) start_ = now;
    if (row_ == 0 && now - start_ >= wait_before_telling) tell(waiting_for_save_text);
    wait_for_input(pc_, WaitKind::lock, now + lock_retry_seconds);
    collect_keys(pc_);
    return !player_gives_up();
  }

  // The wait is over, the lock had: the line goes.
  void end() {
    if (row_ == 0) return;
    wipe();
    row_ = 0;
  }

  // The player gave the save up: the line says so, and the game goes on once
  // the player has read it.
  void given_up() {
    if (row_ == 0) {
      tell("");
    } else {
      wipe();
    }
    print_text(pc_, score_not_saved_text, EndLine::yes);
    print_text(pc_, "Press any key to continue", EndLine::no);
    wait_key(pc_);
    const int16_t below = static_cast<int16_t>(pc_.screen.cursor_row);
    move_cursor(pc_, below, 1);
    print_text(pc_, std::string(line_width, ' '), EndLine::no);
    move_cursor(pc_, below, 1);
    row_ = 0;
  }

 private:
  static constexpr size_t line_width = waiting_for_save_text.size();

  void tell(std::string_view text) {
    if (row_ == 0) {
      if (pc_.screen.cursor_column > 1) print_text(pc_, "", EndLine::yes);
      row_ = pc_.screen.cursor_row;
    } else {
      wipe();
    }
    print_text(pc_, text, EndLine::no);
  }
  void wipe() {
    move_cursor(pc_, static_cast<int16_t>(row_), 1);
    print_text(pc_, std::string(line_width, ' '), EndLine::no);
    move_cursor(pc_, static_cast<int16_t>(row_), 1);
  }

  // The keys that came while waiting: Esc offers to give the save up, and
  // the answer is Y or N; other keys stay in the buffer for the game.
  bool player_gives_up() {
    if (!may_give_up_) return false;
    std::vector<PcKey> kept;
    bool gives_up = false;
    while (!pc_.keys.empty()) {
      const PcKey key = pc_.keys.pop();
      if (gives_up) {
        kept.push_back(key);
      } else if (asking_) {
        if (key.code == 'Y' || key.code == 'y') gives_up = true;
        if (key.code == 'N' || key.code == 'n') {
          asking_ = false;
          tell(waiting_for_save_text);
        }
      } else if (key.code == escape_code) {
        asking_ = true;
        tell(give_up_save_text);
      } else {
        kept.push_back(key);
      }
    }
    for (const PcKey key : kept) pc_.keys.push(key);
    return gives_up;
  }

  static constexpr uint8_t escape_code = 27;
  Platform& pc_;
  bool may_give_up_;
  double start_ = -1;
  int row_ = 0;  // the line the wait is told on, once it is
  bool asking_ = false;
};

// A byte lock on the open file `fd`, waited for: a load holds off a save
// written in place, and such a save holds off loads, for the moment it takes.
// False where the file system keeps no such locks; then neither side can.
bool hold_bytes(Platform& pc, int fd, short type) {
  SaveWait wait(pc, false);
  for (;;) {
    const LockTry found = try_byte_lock(fd, type);
    if (found == LockTry::unsupported) {
      wait.end();
      return false;
    }
    const bool held_elsewhere = wait.held(found);
    if (!held_elsewhere && found == LockTry::held) break;
    if (found == LockTry::held) release_byte_lock(fd);
    wait.wait();
  }
  wait.end();
  return true;
}

// The open input file: its bytes are read as far as the first record needs.
void open_input(Platform& pc) {
  OpenFile& f = pc.file;
  f.target = followed_target(pc, f.name);
  f.fd = ::open(f.target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (f.fd < 0) open_failure(pc, errno, "");
  struct stat st {};
  if (!is_regular(f.fd, st)) not_a_file(pc);
  f.mode = OpenFile::Mode::input;
  // The table is read whole (all that a table the game wrote can hold) while
  // no save is being written over it in place, so a load sees the old table
  // or the new one, never half of each.
  const bool held = hold_bytes(pc, f.fd, F_RDLCK);
  fill(f.input, f.fd);
  if (held) release_byte_lock(f.fd);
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
  // Another game may have saved since: the file as it is now. A game that
  // holds the file has it so already.
  if (!pc.lock.held) pc.device.refresh_from_storage();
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
  const bool saved = f.mode == OpenFile::Mode::output || f.mode == OpenFile::Mode::append;
  if (saved) commit_output(pc);
  close_descriptor(f.fd);
  close_descriptor(f.temp_fd);
  if (saved) {
    // The save is in place once the storage that other games read keeps it.
    const std::string refused = pc.device.keep_in_storage();
    if (!refused.empty()) platform_failure(pc, "Device I/O error", refused);
  }
  pc.file = OpenFile{};
}

namespace {

// One try at the table's lock: the exclusive lock on the file itself; where
// the file system keeps none, the lock file beside it. The file is opened
// once and tried again while another game holds it; when that game's save
// renamed a new file under the name meanwhile, the file this game then gets
// is no longer the table, and the new one is opened and tried at once.
LockTry try_table_lock(Platform& pc, const std::string& target) {
  FileLock& lock = pc.lock;
  if (!lock.beside.empty()) return try_lock_beside(lock.beside, lock.fd);
  for (;;) {
    if (lock.fd < 0) {
      lock.fd = open_existing(target, O_RDONLY);
      if (lock.fd < 0) open_failure(pc, errno, "");
      struct stat st {};
      if (!is_regular(lock.fd, st)) not_a_file(pc);
    }
    const LockTry found = try_file_lock(lock.fd);
    if (found == LockTry::unsupported) {
      // Some network and user-space file systems keep no locks (or fail to):
      // a lock file of its own beside the table stands in.
      close_descriptor(lock.fd);
      lock.beside = target + std::string(lock_beside_suffix);
      return try_lock_beside(lock.beside, lock.fd);
    }
    if (found != LockTry::held || still_named(lock.fd, target)) return found;
    close_descriptor(lock.fd);
  }
}

void let_go_of_table(FileLock& lock) {
  if (!lock.beside.empty() && lock.held) {
    remove_lock_beside(lock.beside, lock.fd);
  } else {
    close_descriptor(lock.fd);
  }
}

// Not even a lock file can be made beside the table (a folder the player may
// not write, on a file system that keeps no locks): the save goes on, and
// the player is told that another game's save at the same moment may undo it.
void go_on_unprotected(Platform& pc, int error) {
  const std::string cause = system_cause(error, "locking " + pc.lock.target);
  std::fprintf(stderr, "orvane: %.*s (%s: %s)\n", static_cast<int>(unprotected_save_text.size()),
               unprotected_save_text.data(), pc.lock.name.c_str(), cause.c_str());
  if (pc.screen.cursor_column > 1) print_text(pc, "", EndLine::yes);
  print_text(pc, unprotected_save_text, EndLine::yes);
  pause_seconds(pc, 3);
}

// Other games that share the device's storage (the page's tabs) take its lock
// too, held with the file's; false when the player gave the save up.
bool hold_device_storage(Platform& pc, SaveWait& wait) {
  while (!pc.device.hold_storage(storage_wait_seconds)) {
    if (!wait.wait()) return false;
  }
  return true;
}

}  // namespace

bool lock_file(Platform& pc, std::string_view name) {
  if (pc.lock.held) return true;
  pc.lock = FileLock{};
  pc.lock.name = name;
  pc.lock.target = followed_target(pc, pc.lock.name);
  SaveWait wait(pc, true);
  for (;;) {
    const LockTry found = try_table_lock(pc, pc.lock.target);
    if (found == LockTry::unsupported) {
      const int error = errno;
      close_descriptor(pc.lock.fd);
      if (!hold_device_storage(pc, wait)) {
        pc.lock = FileLock{};
        wait.given_up();
        return false;
      }
      wait.end();
      pc.lock.held = true;
      go_on_unprotected(pc, error);
      return true;
    }
    const bool held_elsewhere = wait.held(found);
    if (!held_elsewhere && found == LockTry::held) break;
    if (found == LockTry::held) {
      pc.lock.held = true;
      let_go_of_table(pc.lock);
      pc.lock.held = false;
    }
    if (!wait.wait()) {
      close_descriptor(pc.lock.fd);
      pc.lock = FileLock{};
      wait.given_up();
      return false;
    }
  }
  if (!hold_device_storage(pc, wait)) {
    pc.lock.held = true;
    let_go_of_table(pc.lock);
    pc.lock = FileLock{};
    wait.given_up();
    return false;
  }
  pc.lock.held = true;
  wait.end();
  return true;
}

void hold_bytes_for_writing(Platform& pc, int fd) {
  (void)hold_bytes(pc, fd, F_WRLCK);
}

void unlock_file(Platform& pc) {
  if (pc.lock.held) pc.device.let_go_storage();
  let_go_of_table(pc.lock);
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
  unlock_file(pc);
}

}  // namespace orvane
