// A file shared by players and games: links followed only when they are the
// player's own, owner and mode kept by every save, and the lock that one game
// waits for while another changes the file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "files_fixture.h"
#include "platform/pc/display.h"
#include "platform/pc/ending.h"
#include "platform/pc/files.h"
#include "platform/platform.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ExitedWithCode;

constexpr uid_t kOtherUser = 65534;
constexpr gid_t kOtherGroup = 65534;
const std::string kOld = "\"OLD\",1\r\n";
const std::string kNew = "\"NEW\",2\r\n";

class SharedFiles : public FilesTest {
 protected:
  void save_new() {
    open_file(pc, kFileName, FileMode::output);
    write_record(pc, {"NEW", int16_t{2}});
    close_file(pc);
  }
  static bool temporaries_in(const fs::path& dir, const std::string& target) {
    for (const auto& e : fs::directory_iterator(dir)) {
      if (is_save_temporary(e.path().filename().string(), target)) return true;
    }
    return false;
  }
};

TEST_F(SharedFiles, ALinkOfThePlayersSavesToItsTargetBesideIt) {
  fs::create_directory("real");
  write_file("real/SCORES.DAT", kOld);
  fs::create_symlink("real/SCORES.DAT", "hop");
  fs::create_symlink("hop", kFileName);
  save_new();
  EXPECT_TRUE(fs::is_symlink(kFileName));
  EXPECT_TRUE(fs::is_symlink("hop"));
  EXPECT_EQ(read_file("real/SCORES.DAT"), kNew);
  EXPECT_FALSE(temporaries_in(".", kFileName));
  EXPECT_FALSE(temporaries_in("real", "SCORES.DAT"));
}

// A link planted by another user is not followed for any use of the file:
// the program stops with its message, and the file it points to is untouched.
TEST_F(SharedFiles, ALinkOfAnotherUsersIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "only the administrator can make a link of another user's";
  write_file("victim", kOld);
  fs::create_symlink("victim", kFileName);
  ASSERT_EQ(::lchown(kFileName, kOtherUser, kOtherGroup), 0);
  // A stale temporary of the player's beside the victim stays too.
  write_file("victim.a1B2c3.new", "x");
  for (const FileMode mode : {FileMode::input, FileMode::output, FileMode::append}) {
    EXPECT_EXIT(open_file(pc, kFileName, mode), ExitedWithCode(1),
                "Path/File access error \\(TEST\\.DAT: a link that another user made");
  }
  EXPECT_EXIT(lock_file(pc, kFileName), ExitedWithCode(1), "a link that another user made");
  EXPECT_EQ(read_file("victim"), kOld);
  EXPECT_TRUE(fs::exists("victim.a1B2c3.new"));
  EXPECT_TRUE(fs::is_symlink(kFileName));
}

// A link of the administrator's is followed, as one a system put there is.
TEST_F(SharedFiles, ALinkOfTheAdministratorsIsFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "only the administrator can make a link of theirs here";
  write_file("target", kOld);
  fs::create_symlink("target", kFileName);
  ASSERT_EQ(::lchown(kFileName, 0, 0), 0);
  save_new();
  EXPECT_EQ(read_file("target"), kNew);
}

// The rename of a save keeps the file's owner and group as well as its mode,
// so a table shared by a group stays writable for the others.
TEST_F(SharedFiles, ASaveKeepsTheFilesOwnerGroupAndMode) {
  given(kOld);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(kFileName, kOtherUser, kOtherGroup), 0);
  }
  ASSERT_EQ(::chmod(kFileName, 0664), 0);
  struct stat before {};
  ASSERT_EQ(::stat(kFileName, &before), 0);
  save_new();
  struct stat after {};
  ASSERT_EQ(::stat(kFileName, &after), 0);
  EXPECT_EQ(bytes(), kNew);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(after.st_mode, before.st_mode);
}

// A file of another user's that the player may write: the temporary could not
// take its owner, so the save goes over the file itself.
TEST_F(SharedFiles, AnotherUsersWritableFileIsSavedInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the administrator to run as another user";
  given(kOld + kOld + kOld);
  ASSERT_EQ(::chmod(kFileName, 0666), 0);
  ASSERT_EQ(::chmod(".", 0777), 0);
  struct stat before {};
  ASSERT_EQ(::stat(kFileName, &before), 0);
  fake.device.on_finish = [before](int) {
    struct stat after {};
    if (::stat(kFileName, &after) != 0 || after.st_ino != before.st_ino ||
        after.st_uid != before.st_uid || after.st_mode != before.st_mode ||
        read_file(kFileName) != kNew) {
      std::_Exit(7);
    }
    for (const auto& e : fs::directory_iterator(".")) {
      if (is_save_temporary(e.path().filename().string(), kFileName)) std::_Exit(8);
    }
  };
  EXPECT_EXIT(
      {
        if (::setgid(kOtherGroup) != 0 || ::setuid(kOtherUser) != 0) std::_Exit(9);
        save_new();
        end_program(pc);
      },
      ExitedWithCode(0), "");
}

// ---- The lock ----------------------------------------------------------------------

// Another game holds the file for `seconds`, then lets it go; its save renames
// a new file over the old one first when `replace` is set.
pid_t hold_file(double seconds, bool replace) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t holder = ::fork();
  if (holder != 0) {
    ::close(ready[1]);
    char byte = 0;
    if (::read(ready[0], &byte, 1) != 1) return -1;
    ::close(ready[0]);
    return holder;
  }
  FakePc other;
  lock_file(other.pc, kFileName);
  (void)::write(ready[1], "x", 1);
  ::usleep(static_cast<useconds_t>(seconds * 1e6));
  if (replace) {
    open_file(other.pc, kFileName, FileMode::output);
    write_record(other.pc, {"OTHER", int16_t{5}});
    close_file(other.pc);
  }
  unlock_file(other.pc);
  std::_Exit(0);
}

TEST_F(SharedFiles, AGameWaitsForTheLockAndSaysSoAfterAMoment) {
  given(kOld);
  const pid_t holder = hold_file(1.5, true);
  ASSERT_GT(holder, 0);
  print_text(pc, "PRESS RETURN TO IGNORE THIS FEATURE ACE", EndLine::no);
  lock_file(pc, kFileName);
  // The file held is the one the other game's save put in place: this game
  // only got the file once the other was done with it.
  EXPECT_EQ(bytes(), "\"OTHER\",5\r\n");
  // The other game lets go of the lock just before it ends, so its end may
  // still be on its way here.
  int status = -1;
  ASSERT_EQ(::waitpid(holder, &status, 0), holder);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string said =
      "PRESS RETURN TO IGNORE THIS FEATURE ACE\n" + std::string(waiting_for_save_text);
  EXPECT_EQ(fake.device.printed.substr(0, said.size()), said);
  // The line is wiped once the wait is over, and the cursor left at its start.
  const std::vector<std::string> lines = pc.screen.text_lines();
  EXPECT_EQ(lines[1].find_first_not_of(' '), std::string::npos) << lines[1];
  EXPECT_EQ(pc.screen.cursor_row, 2);
  EXPECT_EQ(pc.screen.cursor_column, 1);
  EXPECT_GT(fake.device.presents, 0);
  unlock_file(pc);
}

TEST_F(SharedFiles, AShortWaitSaysNothing) {
  given(kOld);
  const pid_t holder = hold_file(0.1, false);
  ASSERT_GT(holder, 0);
  lock_file(pc, kFileName);
  ::waitpid(holder, nullptr, 0);
  EXPECT_EQ(fake.device.printed, "");
  unlock_file(pc);
}

TEST_F(SharedFiles, TheLockIsLetGoWhenTheProgramEnds) {
  given(kOld);
  EXPECT_EXIT(
      {
        lock_file(pc, kFileName);
        platform_failure(pc, "Device I/O error", "the test");
      },
      ExitedWithCode(1), "Device I/O error \\(TEST\\.DAT: the test\\)");
  const int fd = ::open(kFileName, O_RDONLY);
  EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  ::close(fd);
}

}  // namespace
}  // namespace orvane::testing
