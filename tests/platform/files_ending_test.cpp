// How the program ends around its files: platform failures with their texts,
// the ends of the program, and a save that must never lose the old file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>

#include "files_fixture.h"
#include "platform/pc/display.h"
#include "platform/pc/ending.h"
#include "platform/pc/files.h"
#include "platform/pc/keyboard.h"
#include "platform/platform.h"

namespace orvane::testing {
namespace {

using ::testing::ExitedWithCode;

// Brings the file functions to each kind of ending and then looks at what is left in the
// directory. A save normally goes to a temporary beside the file and takes the old file's place
// only when close_file or end_program completes it, so other endings must leave the old bytes.
// Code that ends the process runs in a child, through EXPECT_EXIT or fork, while the parent checks
// the files both share on disk. Changes a child makes in memory, such as an open file, never reach
// the parent.
const std::string kOldBytes = "\"OLD\",1,1,100\r\n\"OLDER\",2,1,50\r\n";

// The status a death test exits with when what the program left behind is wrong.
constexpr int kLeftWrong = 7;

// Adds to the file fixture a save that is left open and the bytes it should produce, so that each
// test can choose how that save ends.
class FileEndings : public FilesTest {
 protected:
  // What an end left behind: the file holds `expected`, and no temporary is
  // left over.
  void expect_left_behind(const std::string& expected) {
    EXPECT_EQ(bytes(), expected);
    for (const auto& e : std::filesystem::directory_iterator(".")) {
      EXPECT_FALSE(is_save_temporary(e.path().filename().string(), kFileName)) << e.path();
    }
  }

  // Leaves the file open on purpose: the caller closes it, ends the program or abandons the save.
  void save(int records) {
    open_file(pc, kFileName, FileMode::output);
    for (int16_t i = 0; i < records; ++i) write_record(pc, {"NEW", i, 75.0f});
  }
  static std::string saved_bytes(int records) {
    std::string s;
    // Must match what save writes: text in quotes, 75.0 as 75, and CR LF after each record. One
    // record gives "NEW",0,75 and the line end.
    for (int i = 0; i < records; ++i) s += "\"NEW\"," + std::to_string(i) + ",75\r\n";
    return s;
  }
};

// A permission only bites a user without the administrator's rights: such a
// test drops them, inside its death test only.
void become_ordinary_user() {
  // An ordinary user has no rights to drop, and could not change its ids anyway.
  if (::geteuid() != 0) return;
  // The group goes first, because after setuid the process may no longer change its group. If
  // either call fails, the exit status matches no expected one and the test fails.
  if (::setgid(65534) != 0 || ::setuid(65534) != 0) std::_Exit(kLeftWrong);
}

// ---- Reading failures -----------------------------------------------------------

TEST_F(FileEndings, ABlankLastLineReadsPastTheEnd) {
  given_fixture("blank_line_at_end.dat");
  const std::string before = bytes();
  open_file(pc, kFileName, FileMode::input);
  std::string name;
  int16_t count = 0;
  float real = 0;
  read_field(pc, name);
  read_field(pc, count);
  read_field(pc, count);
  read_field(pc, real);
  // The blank line still counts as data, so the end of the file is not reported yet.
  ASSERT_EQ(at_end_of_file(pc), false_flag);
  // The blank line yields one empty text field, padded to its full length; the failure comes only
  // with the field after it.
  read_field(pc, name);
  EXPECT_EQ(name, pad30(""));
  EXPECT_EXIT(read_field(pc, count), ExitedWithCode(1), "Input past end of file \\(TEST\\.DAT: ");
  expect_left_behind(before);
}

TEST_F(FileEndings, TheFailureIsShownOnTheScreenAtTheStartOfALine) {
  given("1");
  open_file(pc, kFileName, FileMode::input);
  int16_t count = 0;
  read_field(pc, count);
  print_text(pc, "partial", EndLine::no);
  // Runs in the child as the program finishes. Searching from position 0 only tests for a prefix,
  // and the line break after "partial" shows that the message did not continue the unfinished
  // line.
  fake.device.on_finish = [this](int) {
    if (fake.device.printed.rfind("partial\nInput past end of file\nTEST.DAT: ", 0) != 0) {
      std::_Exit(kLeftWrong);
    }
  };
  EXPECT_EXIT(read_field(pc, count), ExitedWithCode(1), "Input past end of file");
}

TEST_F(FileEndings, ReadingPastTheEndOfARecordFails) {
  given("\"ACE\",4");
  open_file(pc, kFileName, FileMode::input);
  std::string name;
  int16_t count = 0;
  read_field(pc, name);
  read_field(pc, count);
  EXPECT_EXIT(read_field(pc, count), ExitedWithCode(1), "Input past end of file");
  // The second case is a line of blanks: it serves as one empty field, and the next read fails.
  given("   \r\n");
  close_file(pc);
  open_file(pc, kFileName, FileMode::input);
  read_field(pc, name);
  EXPECT_EXIT(read_field(pc, name), ExitedWithCode(1), "Input past end of file");
}

TEST_F(FileEndings, ACountBeyondSixteenBitsOverflows) {
  given_fixture("count_too_large.dat");
  open_file(pc, kFileName, FileMode::input);
  std::string name;
  int16_t count = 0;
  read_field(pc, name);
  // An int16_t holds at most 32767, so 40000 must end the program and not wrap round to a negative
  // count.
  EXPECT_EXIT(read_field(pc, count), ExitedWithCode(1), "Overflow.*40000");
}

TEST_F(FileEndings, ARealBeyondThe32BitRangeOverflows) {
  // The largest float is about 3.4E38, so both values are out of range, one on each side of zero.
  // The D exponent is read like an E.
  given("1E39\r\n-3.5D38\r\n");
  open_file(pc, kFileName, FileMode::input);
  float real = 0;
  EXPECT_EXIT(read_field(pc, real), ExitedWithCode(1), "Overflow.*1E39");
  // The parent has not read past the first value, so the second is put first in a new file to be
  // tested by itself.
  given("-3.5D38\r\n");
  close_file(pc);
  open_file(pc, kFileName, FileMode::input);
  EXPECT_EXIT(read_field(pc, real), ExitedWithCode(1), "Overflow");
}

// ---- Opening failures -----------------------------------------------------------

TEST_F(FileEndings, AMissingFileCannotBeRead) {
  EXPECT_EXIT(open_file(pc, kFileName, FileMode::input), ExitedWithCode(1),
              "File not found \\(TEST\\.DAT: No such file");
}

TEST_F(FileEndings, ADirectoryIsNoFile) {
  // A directory carrying the file's name must be refused in each of the three modes.
  std::filesystem::create_directory(kFileName);
  EXPECT_EXIT(open_file(pc, kFileName, FileMode::input), ExitedWithCode(1),
              "Path/File access error");
  EXPECT_EXIT(open_file(pc, kFileName, FileMode::output), ExitedWithCode(1),
              "Path/File access error");
  EXPECT_EXIT(open_file(pc, kFileName, FileMode::append), ExitedWithCode(1),
              "Path/File access error");
}

TEST_F(FileEndings, OnlyOneFileIsOpenAtATime) {
  given(kOldBytes);
  open_file(pc, kFileName, FileMode::input);
  EXPECT_EXIT(open_file(pc, "OTHER.DAT", FileMode::output), ExitedWithCode(1), "File already open");
}

TEST_F(FileEndings, AReadOnlyDirectoryWithAWritableFileSavesInPlace) {
  given(kOldBytes);
  ASSERT_EQ(::chmod(kFileName, 0666), 0);
  // Without write permission on the directory no temporary can be created, so the save has to go
  // into the existing file itself.
  ASSERT_EQ(::chmod(".", 0555), 0);
  EXPECT_EXIT(
      {
        become_ordinary_user();
        save(1);
        close_file(pc);
        end_program(pc);
      },
      ExitedWithCode(0), "");
  expect_left_behind(saved_bytes(1));
  // A missing file cannot be created there.
  std::filesystem::permissions(".", std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add);
  // Removing a file needs write permission on its directory, which is why that was given back just
  // before and is taken away again next.
  std::filesystem::remove(kFileName);
  ASSERT_EQ(::chmod(".", 0555), 0);
  EXPECT_EXIT(
      {
        become_ordinary_user();
        open_file(pc, kFileName, FileMode::append);
      },
      ExitedWithCode(1), "Permission denied");
  EXPECT_EXIT(
      {
        become_ordinary_user();
        open_file(pc, kFileName, FileMode::output);
      },
      ExitedWithCode(1), "Permission denied \\(TEST\\.DAT: .*creating TEST\\.DAT");
}

TEST_F(FileEndings, AWriteProtectedFileRefusesTheSave) {
  given(kOldBytes);
  ASSERT_EQ(::chmod(kFileName, 0444), 0);
  // The directory is open to all, so a new file could be put in place of the old one. The refusal
  // must therefore come from the protection of the file itself.
  ASSERT_EQ(::chmod(".", 0777), 0);
  EXPECT_EXIT(
      {
        become_ordinary_user();
        open_file(pc, kFileName, FileMode::output);
      },
      ExitedWithCode(1), "Permission denied");
  expect_left_behind(kOldBytes);
}

TEST_F(FileEndings, AFullDiskAbandonsTheSave) {
  given(kOldBytes);
  // The limit applies only to the child. Ignoring SIGXFSZ makes a write past it fail with an error
  // instead of killing the process. Twenty records take 10 * 12 + 10 * 13 = 250 bytes, well over
  // the 100 allowed.
  EXPECT_EXIT(
      {
        // Files may grow to 100 bytes: the save below needs more.
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = 100;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        save(20);
        close_file(pc);
      },
      ExitedWithCode(1), "Disk full \\(TEST\\.DAT: ");
  // The old file is whole even though part of the new one may have been written.
  expect_left_behind(kOldBytes);
}

// ---- The ends of the program ----------------------------------------------------

TEST_F(FileEndings, EndProgramFinishesTheSave) {
  given(kOldBytes);
  EXPECT_EXIT(
      {
        save(3);
        end_program(pc);
      },
      ExitedWithCode(0), "");
  expect_left_behind(saved_bytes(3));
}

TEST_F(FileEndings, StoppingTheProgramAbandonsTheSave) {
  given(kOldBytes);
  save(3);
  // finish_program returns the status and does not exit, so this test can run in the parent.
  EXPECT_EQ(finish_program(pc, 2), 2);
  EXPECT_EQ(fake.device.shut_down_with, 2);
  expect_left_behind(kOldBytes);
}

TEST_F(FileEndings, AFailureAbandonsTheSave) {
  given(kOldBytes);
  EXPECT_EXIT(
      {
        save(3);
        platform_failure(pc, "Device I/O error", "the test");
      },
      ExitedWithCode(1), "Device I/O error \\(TEST\\.DAT: the test\\)");
  // A platform failure in the middle of a save must not put the three new records in place of the
  // old file.
  expect_left_behind(kOldBytes);
}

// What the machine may throw under the game, memory running out first, ends
// as the game's own failure and lets go of a save half written.
TEST_F(FileEndings, WhatTheMachineThrowsEndsAsTheGamesOwnFailure) {
  given(kOldBytes);
  EXPECT_EXIT(run_to_the_end(pc,
                             [](Platform& p) {
                               open_file(p, kFileName, FileMode::output);
                               write_record(p, {"NEW", int16_t{1}, 75.0f});
                               // Thrown while the save is open, so the failure must both name the
                               // file and drop the temporary.
                               throw std::bad_alloc();
                             }),
              ExitedWithCode(1), "Out of memory \\(TEST\\.DAT: the machine has no more memory");
  expect_left_behind(kOldBytes);
  // No file is open this time, so the message gives only the exception's own text, without a file
  // name.
  EXPECT_EXIT(run_to_the_end(pc, [](Platform&) { throw std::length_error("vector too long"); }),
              ExitedWithCode(1), "Device I/O error \\(vector too long\\)");
}

TEST_F(FileEndings, TheDeviceAskingToEndStopsTheProgramAtOnce) {
  given(kOldBytes);
  // The device asks for an end with status 5. poll_key must act on it and not return; if it did
  // return, the child would exit with another status.
  fake.device.end_with = 5;
  EXPECT_EXIT(
      {
        save(3);
        poll_key(pc);
        std::_Exit(kLeftWrong);
      },
      ExitedWithCode(5), "");
  expect_left_behind(kOldBytes);
}

// ---- A save interrupted -------------------------------------------------------

struct Interruption {
  // Also used as the test's name, so it may hold only letters, digits and underscores.
  const char* what;
  int records;  // written before the end; enough for the bytes to reach the disk
  bool killed;  // by a signal, or an exit without closing
  friend void PrintTo(const Interruption& c, std::ostream* os) {
    *os << c.what << ": records=" << c.records << " killed=" << c.killed;
  }
};

// Joins the file fixture with the parameter, since TEST_P needs both from one class.
class InterruptedSave : public FileEndings, public ::testing::WithParamInterface<Interruption> {};

TEST_P(InterruptedSave, LeavesThePreviousFileWhole) {
  given(kOldBytes);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    save(GetParam().records);
    // SIGKILL cannot be caught, so no clean-up code runs. The _Exit below likewise skips
    // destructors and exit handlers, and the save is never closed.
    if (GetParam().killed) ::raise(SIGKILL);
    std::_Exit(0);
  }
  int status = 0;
  // The child must be gone before the file is read, or the check could run ahead of the
  // interruption.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(bytes(), kOldBytes);

  // The next start: the file is made sure of, read, and saved anew, whatever
  // the interrupted save left beside it.
  open_file(pc, kFileName, FileMode::append);
  close_file(pc);
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    EXPECT_FALSE(is_save_temporary(e.path().filename().string(), kFileName)) << e.path();
  }
  EXPECT_EQ(bytes(), kOldBytes);
  // A new save must work in full after the interrupted one.
  save(2);
  close_file(pc);
  EXPECT_EQ(bytes(), saved_bytes(2));
}

TEST_F(FileEndings, AStaleTemporaryOfThePlayersGoesAtTheNextStartAndNothingElse) {
  given(kOldBytes);
  // A save's temporary is the file's name, a dot, six letters or digits, and .new.
  const std::string stale = std::string(kFileName) + ".a1B2c3.new";
  write_file(stale, std::string(5000, 'x'));
  // Files of the player's that are not a save's temporary, and one that is
  // named like one but is a directory.
  const std::string others[] = {temp_name(), std::string(kFileName) + ".a1B2c.new",
                                std::string(kFileName) + ".a1B2c3.old", "OTHER.DAT.a1B2c3.new"};
  for (const std::string& other : others) write_file(other, "mine");
  std::filesystem::create_directory(std::string(kFileName) + ".z9Y8x7.new");
  open_file(pc, kFileName, FileMode::append);
  close_file(pc);
  EXPECT_FALSE(std::filesystem::exists(stale));
  // The contents are compared too, so a file that was removed and created again would be noticed.
  for (const std::string& other : others) EXPECT_EQ(read_file(other), "mine") << other;
  EXPECT_TRUE(std::filesystem::is_directory(std::string(kFileName) + ".z9Y8x7.new"));
  EXPECT_EQ(bytes(), kOldBytes);
}

TEST_F(FileEndings, NoTemporaryIsRemovedWhileAnotherGameHoldsTheFile) {
  given(kOldBytes);
  const std::string live = std::string(kFileName) + ".a1B2c3.new";
  write_file(live, "a save going on");
  // The lock has to belong to another process, as it would with a second game running.
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    FakePc other;
    lock_file(other.pc, kFileName);
    ::pause();
    std::_Exit(0);
  }
  // Until the other game holds the lock, the start may take the temporary.
  while (true) {
    const int fd = ::open(kFileName, O_RDONLY);
    // LOCK_NB makes the attempt return at once. It fails when the child has the lock; if it
    // succeeds, closing the descriptor gives the lock up again before the next try.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    if (held) break;
    ::usleep(1000);
  }
  // The temporary here may be a save in progress, so this start must leave it alone while the lock
  // is held elsewhere.
  open_file(pc, kFileName, FileMode::append);
  close_file(pc);
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  EXPECT_EQ(read_file(live), "a save going on");
}

TEST_F(FileEndings, TheTemporaryIsANameOfItsOwnBesideTheFile) {
  // The save must succeed with that name taken, and the directory found there must remain.
  given(kOldBytes);
  // Something not the game's where a fixed temporary name would go.
  std::filesystem::create_directory(temp_name());
  save(1);
  close_file(pc);
  EXPECT_EQ(bytes(), saved_bytes(1));
  EXPECT_TRUE(std::filesystem::is_directory(temp_name()));
}

// Covers an exit after a few records, a kill after many, and a kill before the first record, when
// the file has only been opened.
INSTANTIATE_TEST_SUITE_P(Saves, InterruptedSave,
                         ::testing::Values(Interruption{"ExitBeforeClose", 3, false},
                                           Interruption{"KilledHalfWritten", 300, true},
                                           Interruption{"KilledAtTheStart", 0, true}),
                         [](const ::testing::TestParamInfo<Interruption>& info) {
                           return std::string(info.param.what);
                         });

}  // namespace
}  // namespace orvane::testing
