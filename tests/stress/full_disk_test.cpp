// The whole program saving onto a full disk and where it may not write: a
// clear message on the screen and on standard error, exit status 1, and the
// previous table whole, with nothing left beside it. The disk is a small file
// system of its own in memory, mounted where the machine allows it (in a
// mount namespace of the test's own), or else a limit on the size of files.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <ios>
#include <ostream>
#include <string>

#include "stress_support.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

const std::string kTable =
    table_bytes({score_row("ACE", 4, 3, 75.0f), score_row("BOB", 3, 1, 100.0f / 3),
                 score_row("CAT", 2, 0, 0.0f)});

// The deletion of BOB at start-up; and one run abandoned, then the entry of
// ACE's totals (a known name: the table is rewritten).
constexpr const char* kDeleteBob = "wait 3\nkey y\ntype BOB\nkey Enter\nwait 4\nkey n\n";
constexpr const char* kEnterAce = "wait 3\nkey n\nwait 5\nkey Esc n\ntype ACE\nkey Enter Space\n";

// Whether this process can mount file systems of its own: it moves once into
// a mount namespace of its own, so nothing it mounts is seen outside it.
bool own_mounts() {
  static const bool possible = [] {
    if (::unshare(CLONE_NEWNS) != 0) return false;
    return ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  }();
  return possible;
}

class FullDisk : public ::testing::Test {
 protected:
  TempDir scratch;
  fs::path game = scratch.path() / "game";
  bool mounted = false;

  void SetUp() override { fs::create_directory(game); }
  void TearDown() override {
    if (mounted) ::umount2(game.c_str(), MNT_DETACH);
  }

  // A disk of `size` bytes and `inodes` files at most, where the score file
  // lies; false when the machine allows none.
  bool small_disk(const std::string& size, const std::string& inodes) {
    if (!own_mounts()) return false;
    const std::string options = "size=" + size + ",nr_inodes=" + inodes + ",mode=0777";
    mounted = ::mount("tmpfs", game.c_str(), "tmpfs", 0, options.c_str()) == 0;
    return mounted;
  }

  // Fills the disk with a file of its own until nothing more fits.
  void fill_disk() {
    std::FILE* filler = std::fopen((game / "FILLER").c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    const std::string block(512, 'x');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
      if (std::fflush(filler) != 0) break;
    }
    std::fclose(filler);
    // Not one more byte can be written.
    std::ofstream probe(game / "PROBE", std::ios::binary);
    probe << std::string(4096, 'y') << std::flush;
    EXPECT_FALSE(probe.good());
  }

  std::string runner = ORVANE_HEADLESS;

  Session run(const std::string& script, std::function<void()> in_child = {}) {
    Launch l;
    l.dir = game;
    l.scratch = scratch.path();
    l.script = script;
    l.in_child = std::move(in_child);
    l.runner = runner;
    return run_session(l);
  }

  // Readies the sessions to run as another user: the scratch directory open
  // to all, and a runner there. False, with the reason, where that user can
  // reach none.
  bool as_other_user(std::string& why) {
    open_to_all(scratch.path());
    runner = runner_for_others(scratch.path(), why);
    return !runner.empty();
  }

  void expect_table_whole() {
    EXPECT_EQ(read_file(game / kScoreFile), kTable);
    EXPECT_TRUE(save_temporaries(game).empty());
  }
};

// Without a disk of its own, the session's files may grow no larger than its
// message on standard error: a save, longer, fails as on a full disk.
void limit_files() {
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  limit.rlim_cur = limit.rlim_max = 64;
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

struct FullCase {
  const char* what;
  const char* script;
  friend void PrintTo(const FullCase& c, std::ostream* os) {
    *os << c.what << ": script=" << ::testing::PrintToString(c.script);
  }
};

class FullDiskSaves : public FullDisk, public ::testing::WithParamInterface<FullCase> {};

TEST_P(FullDiskSaves, FailWithDiskFullAndKeepTheTable) {
  const bool disk = small_disk("64k", "64");
  write_file(game / kScoreFile, kTable);
  if (disk) {
    fill_disk();
    std::filesystem::remove(game / "PROBE");
  }
  const Session s = run(GetParam().script, disk ? std::function<void()>{} : limit_files);
  EXPECT_EQ(s.status, 1) << s.err;
  EXPECT_THAT(s.err, StartsWith("orvane: Disk full (ORVSA$4.DAT: "));
  // On the screen too, where the limit on files leaves the text grid whole.
  if (disk) {
    EXPECT_THAT("\n" + s.text, HasSubstr("\nDisk full\nORVSA$4.DAT: "));
  }
  expect_table_whole();

  // With room again, the next start shows the table and saves as ever.
  if (disk) std::filesystem::remove(game / "FILLER");
  const Session next = run(kDeleteBob);
  EXPECT_EQ(next.status, 3) << next.err;
  EXPECT_EQ(read_file(game / kScoreFile),
            table_bytes({score_row("ACE", 4, 3, 75.0f), score_row("CAT", 2, 0, 0.0f)}));
}

INSTANTIATE_TEST_SUITE_P(Saves, FullDiskSaves,
                         ::testing::Values(FullCase{"Deletion", kDeleteBob},
                                           FullCase{"Entry", kEnterAce}),
                         [](const ::testing::TestParamInfo<FullCase>& info) {
                           return std::string(info.param.what);
                         });

TEST_F(FullDisk, AFirstStartWithNoRoomForTheFileFailsWithDiskFull) {
  if (!small_disk("64k", "4")) GTEST_SKIP() << "no file system of the test's own can be mounted";
  // Every file the disk can hold is taken.
  for (int i = 0; i < 16; ++i) std::ofstream(game / ("F" + std::to_string(i)));
  const Session s = run("wait 3\nkey n\n");
  EXPECT_EQ(s.status, 1) << s.err;
  EXPECT_THAT(s.err, StartsWith("orvane: Disk full (ORVSA$4.DAT: "));
  EXPECT_FALSE(fs::exists(game / kScoreFile));
}

// ---- Where the player may not write -----------------------------------------------

struct DeniedCase {
  const char* what;
  fs::perms file;  // the score file's permissions; none: no file
  fs::perms dir;   // the directory's
  const char* script;
  const char* message;
  friend void PrintTo(const DeniedCase& c, std::ostream* os) {
    *os << c.what << ": file=" << std::oct << static_cast<unsigned>(c.file)
        << " dir=" << static_cast<unsigned>(c.dir) << std::dec
        << " message=" << ::testing::PrintToString(c.message);
  }
};

class Denied : public FullDisk, public ::testing::WithParamInterface<DeniedCase> {};

TEST_P(Denied, FailsWithAClearMessageAndKeepsTheTable) {
  const DeniedCase& c = GetParam();
  std::string why;
  if (!as_other_user(why)) GTEST_SKIP() << why;
  const bool with_file = c.file != fs::perms::none;
  if (with_file) {
    write_file(game / kScoreFile, kTable);
    fs::permissions(game / kScoreFile, c.file);
  }
  fs::permissions(game, c.dir);
  const Session s = run(c.script, as_nobody);
  fs::permissions(game, fs::perms::owner_all);
  EXPECT_EQ(s.status, 1) << s.err;
  EXPECT_THAT(s.err, StartsWith(std::string("orvane: ") + c.message + " (ORVSA$4.DAT: "));
  // On the screen, at the start of a line, with the file and the cause below.
  EXPECT_THAT("\n" + s.text, HasSubstr(std::string("\n") + c.message + "\nORVSA$4.DAT: "));
  if (with_file) {
    expect_table_whole();
  } else {
    EXPECT_FALSE(fs::exists(game / kScoreFile));
  }
}

constexpr fs::perms kReadWrite = fs::perms::owner_read | fs::perms::owner_write |
                                 fs::perms::group_read | fs::perms::group_write |
                                 fs::perms::others_read | fs::perms::others_write;
constexpr fs::perms kReadOnly =
    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
constexpr fs::perms kWriteOnly =
    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
constexpr fs::perms kOpenDir = fs::perms::all;
constexpr fs::perms kClosedDir = fs::perms::owner_read | fs::perms::owner_exec |
                                 fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec;

INSTANTIATE_TEST_SUITE_P(Places, Denied,
                         ::testing::Values(
                             // The start makes sure of the file by opening it to append, which a
                             // write-protected file refuses at once, as it would on the PC.
                             DeniedCase{"WriteProtectedFileStopsTheStart", kReadOnly, kOpenDir,
                                        kDeleteBob, "Permission denied"},
                             // A file that may be written but not read: the load at start-up fails.
                             DeniedCase{"UnreadableFileStopsTheStart", kWriteOnly, kOpenDir,
                                        kDeleteBob, "Permission denied"},
                             // A directory where no file can be made: a first start cannot make
                             // the score file.
                             DeniedCase{"ReadOnlyDirectoryRefusesTheFirstStart", fs::perms::none,
                                        kClosedDir, "wait 3\nkey n\n", "Permission denied"}),
                         [](const ::testing::TestParamInfo<DeniedCase>& info) {
                           return std::string(info.param.what);
                         });

// ---- A shared table in a directory the player may not write ------------------------

struct InPlaceCase {
  const char* what;
  const char* script;
  std::string after;
};

class InPlace : public FullDisk, public ::testing::WithParamInterface<InPlaceCase> {};

// The file may be written, its directory not: no temporary can be made beside
// it, so the save goes over the file itself, which keeps its owner, group and
// mode, and nothing is left beside it.
TEST_P(InPlace, SavesOverTheFileAndKeepsItsOwnerAndMode) {
  std::string why;
  if (!as_other_user(why)) GTEST_SKIP() << why;
  write_file(game / kScoreFile, kTable);
  fs::permissions(game / kScoreFile, kReadWrite);
  struct stat before {};
  ASSERT_EQ(::stat((game / kScoreFile).c_str(), &before), 0);
  fs::permissions(game, kClosedDir);
  const Session s = run(GetParam().script, as_nobody);
  fs::permissions(game, fs::perms::owner_all);
  EXPECT_EQ(s.status, 3) << s.err;
  EXPECT_EQ(read_file(game / kScoreFile), GetParam().after);
  struct stat after {};
  ASSERT_EQ(::stat((game / kScoreFile).c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(std::distance(fs::directory_iterator(game), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Saves, InPlace,
    ::testing::Values(
        InPlaceCase{"Deletion", kDeleteBob,
                    table_bytes({score_row("ACE", 4, 3, 75.0f), score_row("CAT", 2, 0, 0.0f)})},
        InPlaceCase{"Entry", kEnterAce,
                    table_bytes({score_row("ACE", 5, 3, 60.0f), score_row("BOB", 3, 1, 100.0f / 3),
                                 score_row("CAT", 2, 0, 0.0f)})}),
    [](const ::testing::TestParamInfo<InPlaceCase>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace orvane::testing
