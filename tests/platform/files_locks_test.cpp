// The locks that keep games' saves and loads apart where the file system
// fails them or another game holds them: Esc while waiting, the lock file
// that stands in where flock fails, the byte locks that keep a load from
// reading a save written in place half way, the access list and attributes
// a save keeps, and a save in place whose cut fails.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "files_fixture.h"
#include "platform/pc/ending.h"
#include "platform/pc/files.h"
#include "platform/pc/pc_keys.h"
#include "platform/pc/system_files.h"
#include "platform/platform.h"
#include "support/failing_calls.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uid_t kNobody = 65534;
const std::string kOld = "\"OLD\",1\r\n";
const std::string kNew = "\"NEW\",2\r\n";
const std::string kLockBeside = std::string(kFileName) + std::string(lock_beside_suffix);

// Another process holding a lock on the file until the test lets it go (or
// for good, until it is killed): an exclusive flock, or a byte lock of a load
// (F_RDLCK) or of a save in place (F_WRLCK). With `replace_with`, the file's
// bytes are changed while it holds and before it lets go; with
// `flock_fails`, flock fails there as on a file system that keeps no locks,
// and the holder takes the game's own lock instead.
class Holder {
 public:
  enum class Kind { flock, read_bytes, write_bytes, game_lock };
  explicit Holder(Kind kind, std::optional<std::string> replace_with = std::nullopt,
                  bool flock_fails = false) {
    int ready[2], go[2];
    if (::pipe(ready) != 0 || ::pipe(go) != 0) std::abort();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(go[1]);
      if (flock_fails && !fail_system_call(SYS_flock, ENOLCK)) std::_Exit(30);
      FakePc game;
      const int fd = ::open(kFileName, O_RDWR);
      bool held = fd >= 0;
      if (kind == Kind::flock) held = held && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
      if (kind == Kind::read_bytes) held = held && try_byte_lock(fd, F_RDLCK) == LockTry::held;
      if (kind == Kind::write_bytes) held = held && try_byte_lock(fd, F_WRLCK) == LockTry::held;
      if (kind == Kind::game_lock) held = lock_file(game.pc, kFileName);
      if (!held) std::_Exit(31);
      if (replace_with && ::pwrite(fd, replace_with->data(), replace_with->size(), 0) < 0) {
        std::_Exit(32);
      }
      if (replace_with) (void)::ftruncate(fd, static_cast<off_t>(replace_with->size()));
      (void)!::write(ready[1], "x", 1);
      char byte = 0;
      (void)!::read(go[0], &byte, 1);
      if (kind == Kind::game_lock) unlock_file(game.pc);
      std::_Exit(0);
    }
    ::close(ready[1]);
    ::close(go[0]);
    go_ = go[1];
    char byte = 0;
    ready_ = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
  }
  ~Holder() {
    if (letting_go_.joinable()) letting_go_.join();
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    ::close(go_);
  }
  bool ready() const { return ready_; }
  // Lets go after `seconds`, from a thread of the test's, and returns at once.
  void let_go_after(double seconds) {
    const int go = go_;
    letting_go_ = std::thread([go, seconds] {
      std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
      (void)!::write(go, "g", 1);
    });
  }

 private:
  std::thread letting_go_;
  pid_t pid_ = -1;
  int go_ = -1;
  bool ready_ = false;
};

PcKey escape() {
  return PcKey{27, scan::escape};
}
PcKey letter(char c) {
  return PcKey{static_cast<uint8_t>(c), 0};
}

bool contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

class FileLocks : public FilesTest {};

// ---- Esc while another game holds the file --------------------------------------

TEST_F(FileLocks, EscAndYGiveTheSaveUpWhileAStoppedGameHoldsTheFile) {
  given(kOld);
  Holder holder(Holder::Kind::flock);
  ASSERT_TRUE(holder.ready());
  fake.device.pending = {escape(), letter('y'), letter(' ')};
  EXPECT_FALSE(lock_file(pc, kFileName));
  EXPECT_TRUE(contains(fake.device.printed, give_up_save_text)) << fake.device.printed;
  EXPECT_TRUE(contains(fake.device.printed, score_not_saved_text)) << fake.device.printed;
  EXPECT_TRUE(contains(fake.device.printed, "Press any key to continue"));
  // Nothing is held: the game goes on, and its end lets nothing go.
  EXPECT_EQ(pc.lock.fd, -1);
  EXPECT_FALSE(pc.lock.held);
  EXPECT_TRUE(pc.keys.empty()) << "the key after the message was read";
  EXPECT_EQ(bytes(), kOld);
}

TEST_F(FileLocks, EscAndNGoOnWaitingUntilTheOtherGameLetsGo) {
  given(kOld);
  Holder holder(Holder::Kind::flock, kNew);
  ASSERT_TRUE(holder.ready());
  holder.let_go_after(0.3);
  fake.device.pending = {escape(), letter('x'), letter('n'), letter('z')};
  const auto start = Clock::now();
  ASSERT_TRUE(lock_file(pc, kFileName));
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(250));
  EXPECT_TRUE(contains(fake.device.printed, give_up_save_text));
  EXPECT_FALSE(contains(fake.device.printed, score_not_saved_text));
  // The key after the answer is the game's, and stays for it; the file is
  // the one the other game left.
  ASSERT_EQ(pc.keys.size(), 1u);
  EXPECT_EQ(pc.keys.front().code, 'z');
  EXPECT_EQ(bytes(), kNew);
  unlock_file(pc);
}

TEST_F(FileLocks, ClosingTheWindowWhileWaitingEndsTheGameAtOnceWithoutSaving) {
  given(kOld);
  Holder holder(Holder::Kind::flock);
  ASSERT_TRUE(holder.ready());
  fake.device.end_with = 0;
  fake.device.on_finish = [](int status) {
    std::_Exit(status == 0 && read_file(kFileName) == kOld ? 0 : 1);
  };
  EXPECT_EXIT(lock_file(pc, kFileName), ::testing::ExitedWithCode(0), "");
}

TEST_F(FileLocks, KeysPressedWhileWaitingStayForTheGame) {
  given(kOld);
  Holder holder(Holder::Kind::flock);
  ASSERT_TRUE(holder.ready());
  holder.let_go_after(0.1);
  fake.device.pending = {letter('a'), PcKey{0, scan::up}};
  ASSERT_TRUE(lock_file(pc, kFileName));
  ASSERT_EQ(pc.keys.size(), 2u);
  EXPECT_EQ(pc.keys.front().code, 'a');
  unlock_file(pc);
}

// ---- Where flock fails ---------------------------------------------------------------

// In a process of its own whose flock fails with `error`: runs `body`, which
// exits with a status of its own to report.
template <class Body>
int where_flock_fails(int error, Body body) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (!fail_system_call(SYS_flock, error)) std::_Exit(40);
    body();
    std::_Exit(0);
  }
  int raw = 0;
  ::waitpid(child, &raw, 0);
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

TEST_F(FileLocks, WhereFlockFailsALockFileBesideTheTableStandsIn) {
  given(kOld);
  for (const int error : {ENOLCK, EIO, EOPNOTSUPP}) {
    const int status = where_flock_fails(error, [] {
      FakePc game;
      if (!lock_file(game.pc, kFileName)) std::_Exit(1);
      if (!fs::exists(kLockBeside)) std::_Exit(2);
      if (!game.device.printed.empty()) std::_Exit(3);
      unlock_file(game.pc);
      if (fs::exists(kLockBeside)) std::_Exit(4);
    });
    EXPECT_EQ(status, 0) << "flock failing with " << error;
  }
}

TEST_F(FileLocks, WhereFlockFailsAGameWaitsForTheOthersLockFile) {
  given(kOld);
  Holder holder(Holder::Kind::game_lock, std::nullopt, true);
  ASSERT_TRUE(holder.ready());
  ASSERT_TRUE(fs::exists(kLockBeside));
  holder.let_go_after(0.3);
  const int status = where_flock_fails(ENOLCK, [] {
    FakePc game;
    const auto start = Clock::now();
    if (!lock_file(game.pc, kFileName)) std::_Exit(1);
    if (Clock::now() - start < std::chrono::milliseconds(250)) std::_Exit(2);
    unlock_file(game.pc);
  });
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(fs::exists(kLockBeside));
}

TEST_F(FileLocks, ALockFileOfAGameThatEndedGoesAndOneOfAGameStillRunningHolds) {
  given(kOld);
  char machine[256] = {};
  ASSERT_EQ(::gethostname(machine, sizeof machine - 1), 0);
  // A process that has ended: a child reaped at once.
  const pid_t gone = ::fork();
  if (gone == 0) std::_Exit(0);
  ::waitpid(gone, nullptr, 0);
  write_file(kLockBeside, std::to_string(gone) + " " + machine + "\n");
  EXPECT_EQ(where_flock_fails(ENOLCK,
                              [] {
                                FakePc game;
                                if (!lock_file(game.pc, kFileName)) std::_Exit(1);
                                if (!game.device.printed.empty()) std::_Exit(2);
                              }),
            0);
  // This test's own process still runs: its lock holds, and the game waits
  // until the player gives up.
  write_file(kLockBeside, std::to_string(::getpid()) + " " + machine + "\n");
  EXPECT_EQ(where_flock_fails(ENOLCK,
                              [] {
                                FakePc game;
                                game.device.pending = {escape(), letter('Y'), letter(' ')};
                                if (lock_file(game.pc, kFileName)) std::_Exit(1);
                                if (!fs::exists(kLockBeside)) std::_Exit(2);
                              }),
            0);
  // One far older than any save goes, whoever made it.
  write_file(kLockBeside, std::to_string(::getpid()) + " " + machine + "\n");
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(2);
  fs::last_write_time(kLockBeside, old);
  EXPECT_EQ(where_flock_fails(ENOLCK,
                              [] {
                                FakePc game;
                                if (!lock_file(game.pc, kFileName)) std::_Exit(1);
                              }),
            0);
}

TEST_F(FileLocks, WhereFlockFailsAStartTakesStaleTemporariesAwayOnlyWhileNoGameHoldsTheTable) {
  given(kOld);
  const std::string stale = std::string(kFileName) + ".Ab12Cd.new";
  char machine[256] = {};
  ASSERT_EQ(::gethostname(machine, sizeof machine - 1), 0);
  // Another game that still runs (this test's own process) holds the table.
  write_file(stale, "half a save");
  write_file(kLockBeside, std::to_string(::getpid()) + " " + machine + "\n");
  auto start = [] {
    FakePc game;
    open_file(game.pc, kFileName, FileMode::append);
    close_file(game.pc);
  };
  EXPECT_EQ(where_flock_fails(ENOLCK, start), 0);
  EXPECT_TRUE(fs::exists(stale)) << "another game's save going on was taken away";
  fs::remove(kLockBeside);
  EXPECT_EQ(where_flock_fails(ENOLCK, start), 0);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_FALSE(fs::exists(kLockBeside));
  EXPECT_EQ(bytes(), kOld);
}

TEST_F(FileLocks, WhereNoLockCanBeHadTheSaveSaysItIsNotProtected) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a user the folder is closed to (run as root)";
  given(kOld);
  fs::permissions(kFileName, fs::perms::all);
  fs::permissions(".", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  const int status = where_flock_fails(ENOLCK, [] {
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) std::_Exit(9);
    FakePc game;
    if (!lock_file(game.pc, kFileName)) std::_Exit(1);
    if (!contains(game.device.printed, unprotected_save_text)) std::_Exit(2);
    if (fs::exists(kLockBeside)) std::_Exit(3);
    // The save itself goes on, in place.
    open_file(game.pc, kFileName, FileMode::output);
    write_record(game.pc, {"NEW", int16_t{2}});
    close_file(game.pc);
    unlock_file(game.pc);
  });
  fs::permissions(".", fs::perms::owner_all);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(bytes(), kNew);
}

// ---- Loads and saves in place ---------------------------------------------------------

TEST_F(FileLocks, ALoadWaitsForASaveBeingWrittenInPlaceAndReadsItWhole) {
  given(kOld + kOld);
  Holder holder(Holder::Kind::write_bytes, kNew);
  ASSERT_TRUE(holder.ready());
  holder.let_go_after(0.3);
  const auto start = Clock::now();
  open_file(pc, kFileName, FileMode::input);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(250));
  std::string name;
  int16_t count = 0;
  read_field(pc, name);
  read_field(pc, count);
  EXPECT_EQ(name, pad30("NEW"));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(at_end_of_file(pc), true_flag);
  close_file(pc);
}

TEST_F(FileLocks, ASaveInPlaceWaitsForALoadThatIsReading) {
  given(kOld);
  // A second name makes the save go over the file itself.
  fs::create_hard_link(kFileName, "SHARED.DAT");
  Holder holder(Holder::Kind::read_bytes);
  ASSERT_TRUE(holder.ready());
  holder.let_go_after(0.3);
  const auto start = Clock::now();
  open_file(pc, kFileName, FileMode::output);
  write_record(pc, {"NEW", int16_t{2}});
  close_file(pc);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(250));
  EXPECT_EQ(read_file("SHARED.DAT"), kNew);
}

TEST_F(FileLocks, LoadsDuringAStreamOfSavesInPlaceSeeTheOldTableOrTheNew) {
  // Three rows and ten, saved over each other in place again and again by
  // another game while this one loads.
  std::string three, ten;
  for (int i = 0; i < 10; ++i) {
    const std::string row = "\"" + pad30("PLAYER " + std::to_string(i)) + "\"," +
                            std::to_string(i) + "," + std::to_string(i) + ",50\r\n";
    if (i < 3) three += row;
    ten += row;
  }
  given(ten);
  fs::create_hard_link(kFileName, "SHARED.DAT");
  const pid_t writer = ::fork();
  if (writer == 0) {
    for (int i = 0; i < 4000; ++i) {
      FakePc game;
      open_file(game.pc, kFileName, FileMode::output);
      game.pc.file.pending = i % 2 == 0 ? three : ten;
      close_file(game.pc);
    }
    std::_Exit(0);
  }
  int loads = 0;
  int raw = 0;
  while (::waitpid(writer, &raw, WNOHANG) == 0 && loads < 3000) {
    open_file(pc, kFileName, FileMode::input);
    int rows = 0;
    while (at_end_of_file(pc) == false_flag) {
      std::string name;
      int16_t attacks = 0, destroyed = 0;
      float percentage = 0;
      read_field(pc, name);
      read_field(pc, attacks);
      read_field(pc, destroyed);
      read_field(pc, percentage);
      ASSERT_EQ(name, pad30("PLAYER " + std::to_string(rows))) << "load " << loads;
      ++rows;
    }
    close_file(pc);
    ASSERT_TRUE(rows == 3 || rows == 10) << "load " << loads << " read " << rows << " rows";
    ++loads;
  }
  ::kill(writer, SIGKILL);
  ::waitpid(writer, nullptr, 0);
  EXPECT_GT(loads, 100);
}

TEST_F(FileLocks, AFailedCutAfterAWholeSaveInPlaceLeavesTheNewTableAndNoFailure) {
  given(kOld + kOld + kOld);
  fs::create_hard_link(kFileName, "SHARED.DAT");
  const pid_t child = ::fork();
  if (child == 0) {
    if (!fail_system_call(SYS_ftruncate, EIO)) std::_Exit(40);
    FakePc game;
    open_file(game.pc, kFileName, FileMode::output);
    write_record(game.pc, {"NEW", int16_t{2}});
    close_file(game.pc);
    std::_Exit(game.device.printed.empty() ? 0 : 1);
  }
  int raw = 0;
  ::waitpid(child, &raw, 0);
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0) << "the save reported a failure";
  // The old bytes' end lies after the Ctrl-Z that ends the new table.
  open_file(pc, kFileName, FileMode::input);
  std::string name;
  int16_t count = 0;
  read_field(pc, name);
  read_field(pc, count);
  EXPECT_EQ(name, pad30("NEW"));
  EXPECT_EQ(at_end_of_file(pc), true_flag);
  close_file(pc);
}

// ---- Access lists and attributes ---------------------------------------------------------

std::optional<std::string> attribute(const char* path, const char* name) {
  char value[4096];
  const ssize_t got = ::getxattr(path, name, value, sizeof value);
  if (got < 0) return std::nullopt;
  return std::string(value, static_cast<size_t>(got));
}

TEST_F(FileLocks, ASaveKeepsTheTablesAccessListAndAttributes) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs another user's save to check (run as root)";
  given(kOld);
  ::chmod(kFileName, 0644);
  const std::string command = "setfacl -m u:" + std::to_string(kNobody) + ":rw " + kFileName;
  if (std::system(command.c_str()) != 0) {
    ASSERT_EQ(std::system("command -v setfacl >/dev/null"), 0)
        << "setfacl is missing: scripts/install-deps --test installs it (package acl)";
    GTEST_SKIP() << "the file system of " << fs::current_path() << " refuses access lists";
  }
  const bool user_attributes = ::setxattr(kFileName, "user.orvane.note", "kept", 4, 0) == 0;
  const std::optional<std::string> acl = attribute(kFileName, "system.posix_acl_access");
  ASSERT_TRUE(acl.has_value());
  struct stat before {};
  ASSERT_EQ(::stat(kFileName, &before), 0);

  // The owner's save goes through a temporary, which takes the table's place.
  open_file(pc, kFileName, FileMode::output);
  write_record(pc, {"NEW", int16_t{2}});
  close_file(pc);
  struct stat after {};
  ASSERT_EQ(::stat(kFileName, &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino) << "the save did not go through a temporary";
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(attribute(kFileName, "system.posix_acl_access"), acl);
  if (user_attributes) {
    EXPECT_EQ(attribute(kFileName, "user.orvane.note"), "kept");
  }

  // The user the list lets write the table still saves into it.
  fs::permissions(".", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) std::_Exit(9);
    FakePc game;
    game.device.on_finish = [](int status) { std::_Exit(10 + status); };
    open_file(game.pc, kFileName, FileMode::output);
    write_record(game.pc, {"THIRD", int16_t{3}});
    close_file(game.pc);
    std::_Exit(0);
  }
  int raw = 0;
  ::waitpid(child, &raw, 0);
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0) << "the user the access list names may no longer save";
  EXPECT_EQ(bytes(), "\"THIRD\",3\r\n");
  EXPECT_EQ(attribute(kFileName, "system.posix_acl_access"), acl);
}

}  // namespace
}  // namespace orvane::testing
