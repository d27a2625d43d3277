// Replays and recordings that no session made, or that reach where a replay
// must not: each ends with a message and its status, in either program, and
// leaves the files around it as they were. Big files are made here, in the
// test's folder, never kept in the repository.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace orvane {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

namespace fs = std::filesystem;

const std::string kTable = "\"Old Hand                      \",4,2,50\r\n";
const std::string kHead =
    "orvane-replay 1\nprogram 1.0.0\nadapter 9 2 1 0 80\ndevice\nstart 43200\nscores -\n";
// A whole session: the title, one run abandoned, no name, the closing pages.
const char* kScript = "wait 3\nkey Esc\nwait 4\nkey n Enter\nwait 5\nkey a b c\n";

// How a program ended: its exit status and what it wrote to standard error. The status stays -1
// until run() fills it in.
struct Ran {
  int status = -1;
  std::string err;
};

// A program with arguments that need no quoting beyond what they carry.
Ran run(const std::string& program, const std::string& args) {
  // The arguments reach the shell as they are, so a caller has to quote the table's name itself,
  // or $4 would be expanded. Both output files are in the current folder and are overwritten by
  // the next run, so read them before running again.
  const std::string command = "'" + program + "' " + args + " >out.txt 2>err.txt </dev/null";
  const int raw = std::system(command.c_str());
  Ran r;
  // A shell killed by a signal gets the number a shell would report for its own child: signal 11
  // becomes 139, which matches none of the statuses expected here.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  r.err = read_file("err.txt");
  return r;
}

// A whole session recorded by the runner, as session.orv: a hit, an
// abandoned run and an entry into a table of five.
void record_session() {
  const fs::path golden = fs::path(ORVANE_TEST_DATA) / ".." / "golden" / "mode9_hit_escape_entry";
  fs::copy_file(golden / "start.dat", "ORVSA$4.DAT", fs::copy_options::overwrite_existing);
  // The copy can inherit a read-only mode from the test data, and the session has to write its
  // table.
  fs::permissions("ORVSA$4.DAT", fs::perms::owner_write, fs::perm_options::add);
  const Ran r = run(ORVANE_HEADLESS,
                    "--keys '" + (golden / "session.keys").string() + "' --record session.orv");
  ASSERT_EQ(r.status, 0) << r.err;
  // The session has changed the table on disk. Putting a single known row there keeps the result
  // of the recording from being mistaken for the result of a later replay.
  write_file("ORVSA$4.DAT", kTable);
}

// The recorded session with `extra` lines put in before its `line`th line.
std::string with_lines(const std::string& text, size_t line, const std::string& extra) {
  size_t at = 0;
  for (size_t n = 1; n < line; ++n) at = text.find('\n', at) + 1;
  return text.substr(0, at) + extra + text.substr(at);
}

// One refused command line: how to make its files, what to pass, and what the program must answer.
// The name also becomes part of the test's name, so it holds letters, digits and underscores
// alone.
struct Hostile {
  const char* what;
  std::function<void()> make;  // the files, in the test's folder
  std::string args;            // after the program
  int status;
  std::string message;  // a part of standard error
  bool window_too;      // orvane --replay refuses it the same way
};

// Found by GoogleTest through the argument's type, so a failure shows the case's short name
// instead of a dump of the struct's bytes.
void PrintTo(const Hostile& h, std::ostream* os) {
  *os << h.what;
}

class HostileInput : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileInput, EndsWithItsMessageAndStatusAndTouchesNothing) {
  const Hostile& h = GetParam();
  // First of all, since the names below are relative and have to land in the test's own folder.
  TempDir dir;
  write_file("ORVSA$4.DAT", kTable);
  write_file("kept.dat", "kept");
  write_file("empty.keys", "");
  // After the common files, because a case may build on them: the hard link needs the table to
  // exist already.
  h.make();
  const auto started = std::chrono::steady_clock::now();
  const Ran r = run(ORVANE_HEADLESS, h.args);
  // Guards against reading an endless device, waiting for a fifo's writer, or unrolling a billion
  // calls before refusing them. The time is compared once the program has ended, so this does not
  // stop one that hangs.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_EQ(r.status, h.status) << r.err;
  EXPECT_THAT(r.err, HasSubstr(h.message));
  // Escaped, and short: no byte of the file reaches the terminal as it is.
  EXPECT_THAT(r.err, Not(HasSubstr("\x1b"))) << r.err;
  // The ten megabyte word would break this limit if the message quoted it whole.
  EXPECT_LT(r.err.size(), 2000u);
  EXPECT_EQ(read_file("ORVSA$4.DAT"), kTable);
  EXPECT_EQ(read_file("kept.dat"), "kept");
  if (h.window_too) {
    // The same files and arguments again, as the first run must have left them. This overwrites
    // err.txt, but the first run's text is already held in r.
    const Ran w = run(ORVANE_GAME, h.args);
    EXPECT_EQ(w.status, h.status) << w.err;
    EXPECT_THAT(w.err, HasSubstr(h.message));
    EXPECT_THAT(w.err, Not(HasSubstr("\x1b")));
  }
}

// Each row expects status 2, the refusal of a command line or of a file. The last member is false
// where the window is not run as well, as in the rows with --keys, --limit or --pictures.
INSTANTIATE_TEST_SUITE_P(
    Replays, HostileInput,
    ::testing::Values(
        Hostile{"directory", [] { fs::create_directory("d"); }, "--replay d", 2,
                "d is a directory, not a replay", true},
        Hostile{"fifo", [] { ASSERT_EQ(::mkfifo("f", 0600), 0); }, "--replay f", 2,
                "f is not an ordinary file, not a replay", true},
        Hostile{"device", [] {}, "--replay /dev/zero", 2,
                "/dev/zero is not an ordinary file, not a replay", true},
        Hostile{"forty_megabytes",
                [] {
                  // Growing the empty file to 40 << 20, or 41943040 bytes, writes no data, so the
                  // case stays quick and takes hardly any disk space where files may be sparse.
                  const int fd = ::open("big.orv", O_WRONLY | O_CREAT, 0600);
                  ASSERT_EQ(::ftruncate(fd, 40 << 20), 0);
                  ::close(fd);
                },
                "--replay big.orv", 2, "big.orv is too large for a replay", true},
        Hostile{"escapes_in_the_first_line",
                [] { write_file("e.orv", "\x1b]0;owned\x07\x1b[2J\n" + kHead.substr(16)); },
                "--replay e.orv", 2, "not a replay", true},
        Hostile{"escapes_in_a_word", [] { write_file("e.orv", kHead + "t 5\nq\x1b[2J\n"); },
                "--replay e.orv", 2, "no such call: q\\x1B[2J", true},
        Hostile{"a_ten_megabyte_word",
                [] { write_file("w.orv", kHead + std::string(10 << 20, 'q') + "\n"); },
                "--replay w.orv", 2, "no such call: qqqq", false},
        Hostile{"escapes_in_an_unreadable_name", [] {}, "--replay \"$(printf '\\033[2Jgone.orv')\"",
                2, "cannot read the replay \\x1B[2Jgone.orv: No such file", true},
        Hostile{"a_billion_calls_in_no_time",
                [] { write_file("c.orv", kHead + "t 0\nn\n= 2 1073741824\n"); }, "--replay c.orv",
                2, "more than a session makes in that time", true},
        Hostile{"billions_after_a_long_reading",
                [] {
                  std::string text = kHead + "t 3000000000\nt 0\nn\n";
                  for (int i = 0; i < 40; ++i) text += "= 2 1073741824\nt 0\nn\n";
                  write_file("c.orv", text);
                },
                "--replay c.orv", 2, "more than a session makes in that time", false},
        Hostile{"a_picture_named_as_another_file",
                [] {
                  fs::create_directory("shots");
                  write_file("shots/notes.txt", "notes");
                  write_file("s.orv", kHead + "c\ns notes.txt\n");
                },
                "--replay s.orv --pictures shots", 2,
                "a picture the game saves is named orvane-001.png to orvane-999.png, not "
                "notes.txt",
                false},
        Hostile{"a_time_limit_no_session_reaches", [] {}, "--keys empty.keys --limit 9.3e12", 2,
                "a time limit is seconds from 0 to 4503599627: 9.3e12", false},
        Hostile{"a_huge_wait", [] { write_file("w.keys", "wait 1e308\nkey Esc\n"); },
                "--keys w.keys", 2, "line 1: not a number of seconds from 0 to 4503599627: 1e308",
                false},
        Hostile{"recording_onto_the_table", [] {}, "--keys empty.keys --record 'ORVSA$4.DAT'", 2,
                "would be written over the score table", false},
        Hostile{"recording_onto_the_table_by_another_name", [] { fs::create_directory("sub"); },
                "--keys empty.keys --record 'sub/../ORVSA$4.DAT'", 2,
                "would be written over the score table", false},
        Hostile{"recording_onto_a_hard_link_of_the_table",
                [] { fs::create_hard_link("ORVSA$4.DAT", "other.orv"); },
                "--keys empty.keys --record other.orv", 2, "would be written over the score table",
                false},
        Hostile{"recording_onto_the_trace", [] {},
                "--keys empty.keys --trace kept.dat --record kept.dat", 2,
                "would be written over kept.dat", false},
        Hostile{"recording_onto_a_picture_name", [] {}, "--keys empty.keys --record orvane-001.png",
                2, "takes a name the game gives its own files", false},
        Hostile{"recording_into_a_fifo", [] { ASSERT_EQ(::mkfifo("f", 0600), 0); },
                "--keys empty.keys --record f", 2, "cannot write the replay f", false}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(HostileInput, ARecordingBesideATableThatIsADirectoryEndsAsTheGameDoes) {
  TempDir dir;
  fs::create_directory("ORVSA$4.DAT");
  write_file("s.keys", kScript);
  // The plain run sets the standard: the recorded one must end with the same status and the very
  // same text, so the recording adds no message of its own.
  const Ran plain = run(ORVANE_HEADLESS, "--keys s.keys");
  const Ran recorded = run(ORVANE_HEADLESS, "--keys s.keys --record s.orv");
  EXPECT_EQ(plain.status, 1) << plain.err;
  EXPECT_EQ(recorded.status, plain.status) << recorded.err;
  EXPECT_EQ(recorded.err, plain.err);
  EXPECT_THAT(recorded.err, HasSubstr("Path/File access error"));
}

TEST(HostileInput, TheGameRefusesToRecordOntoItsOwnFiles) {
  TempDir dir;
  write_file("ORVSA$4.DAT", kTable);
  // The table itself, a picture's name behind a leading ./, and a name that extends the table's
  // with a suffix. The inner quotes keep the shell from expanding $4.
  for (const char* path : {"'ORVSA$4.DAT'", "./orvane-004.png", "'ORVSA$4.DAT.abcdef.new'"}) {
    const Ran r = run(ORVANE_GAME, std::string("--record ") + path);
    EXPECT_EQ(r.status, 2) << path << r.err;
    EXPECT_THAT(r.err, HasSubstr("orvane: the replay ")) << path;
  }
  EXPECT_EQ(read_file("ORVSA$4.DAT"), kTable);
  // Refused before the file was opened, as opening it for writing would have created it.
  EXPECT_FALSE(fs::exists("orvane-004.png"));
}

TEST(HostileInput, ARecordingIntoAFullDiskSaysAtTheEndThatItIsCut) {
  TempDir dir;
  write_file("s.keys", kScript);
  // This device opens like a file but fails each write with "no space left", so the failure comes
  // after the recording has begun. The session itself still ends with status 0.
  const Ran r = run(ORVANE_HEADLESS, "--keys s.keys --record /dev/full");
  EXPECT_EQ(r.status, 0);
  // The text ends with a newline, so the search starts one character before it and finds the end
  // of the line above. In "a\nbc\n", of five characters, it starts at 3, finds 1 and takes "bc\n"
  // from 2. With a single line, npos + 1 is 0 and the whole text is taken.
  const std::string last = r.err.substr(r.err.rfind('\n', r.err.size() - 2) + 1);
  EXPECT_THAT(last, HasSubstr("the replay /dev/full is cut short (No space left on device)"));
}

// ---- A recorded session, made to reach further -----------------------------------------

// The recorded session as p.orv, with orvane-001.png saved during the first
// call that brought a key (no repetition repeats it).
void record_session_with_a_picture() {
  record_session();
  const std::string text = read_file("session.orv");
  // The first " @" marks the first call that was answered with something. The position after that
  // line's newline is where the picture's line goes, since a picture belongs to the call above it.
  const size_t keyed = text.find('\n', text.find(" @")) + 1;
  write_file("p.orv", text.substr(0, keyed) + "s orvane-001.png\n" + text.substr(keyed));
}

TEST(HostileReplay, APictureGoesOnlyIntoANewFileNeverThroughALink) {
  TempDir dir;
  record_session_with_a_picture();
  fs::create_directory("shots");
  const Ran made = run(ORVANE_HEADLESS, "--replay p.orv --pictures shots");
  ASSERT_EQ(made.status, 0) << made.err;
  // The PNG signature starts with a byte that is not text; the three letters follow it.
  EXPECT_EQ(read_file("shots/orvane-001.png").substr(1, 3), "PNG");

  // A link in the folder, as another user could put there: never followed,
  // never replaced.
  fs::remove("shots/orvane-001.png");
  write_file("outside.txt", "outside");
  // The target is absolute because a relative one would be looked up from the link's own folder,
  // shots, and the link would then dangle instead of leading to the file.
  fs::create_symlink(fs::absolute("outside.txt"), "shots/orvane-001.png");
  if (::geteuid() == 0) {
    // Run as root, the test can hand the link to another user, which makes the case the real one.
    // lchown changes the link itself, where chown would change the file behind it.
    ASSERT_EQ(::lchown("shots/orvane-001.png", 65534, 65534), 0);
  }
  const Ran linked = run(ORVANE_HEADLESS, "--replay p.orv --pictures shots");
  EXPECT_EQ(linked.status, 2);
  EXPECT_THAT(linked.err, HasSubstr("cannot write"));
  EXPECT_THAT(linked.err, HasSubstr("shots/orvane-001.png"));
  // Both ends are checked: the target's bytes show that nothing was written through the link, and
  // the link that it was not swapped for a file.
  EXPECT_EQ(read_file("outside.txt"), "outside");
  EXPECT_TRUE(fs::is_symlink("shots/orvane-001.png"));
}

// A pictures' folder that is not there yet is made, in a folder that is:
// never in place of a link or a file of that name, and not a whole path.
TEST(HostileReplay, APicturesFolderIsMadeOnlyWhereItsParentIs) {
  TempDir dir;
  record_session_with_a_picture();
  fs::create_directory("outside");
  // The link leads to a name that does not exist, in a folder that does. Making the folder through
  // the link would therefore succeed and leave "gone" in outside, which the check at the end would
  // find.
  fs::create_symlink(fs::absolute("outside") / "gone", "dangling");
  write_file("plain.txt", "plain");
  struct Case {
    const char* folder;
    int status;
    std::string message;  // a part of standard error; empty: none
  };
  // The first two parents exist, so the folder is made, with or without a trailing slash. The
  // third lacks two levels, and the last two names are already taken by something that is no
  // folder.
  const Case cases[] = {
      {"shots/", 0, ""},
      {"made", 0, ""},
      {"missing/shots", 2,
       "no such folder for the pictures: " + fs::absolute("missing/shots").string() +
           ", and no folder " + fs::absolute("missing").string() + " to make it in"},
      {"dangling", 2,
       "the pictures' folder " + fs::absolute("dangling").string() + " is not a folder"},
      {"plain.txt", 2, "is not a folder"},
  };
  for (const Case& c : cases) {
    const Ran r = run(ORVANE_HEADLESS, std::string("--replay p.orv --pictures ") + c.folder);
    EXPECT_EQ(r.status, c.status) << c.folder << r.err;
    if (c.status == 0) {
      EXPECT_EQ(read_file(fs::path(c.folder) / "orvane-001.png").substr(1, 3), "PNG") << c.folder;
    } else {
      EXPECT_THAT(r.err, HasSubstr(c.message)) << c.folder;
    }
  }
  // Neither level was made on the way to the refusal.
  EXPECT_FALSE(fs::exists("missing"));
  EXPECT_TRUE(fs::is_empty("outside"));
  EXPECT_TRUE(fs::is_symlink("dangling"));
  EXPECT_EQ(read_file("plain.txt"), "plain");
}

TEST(HostileReplay, AReplayThatIsNotWholeLeavesTheScoresFileAsItWas) {
  TempDir dir;
  record_session();
  const std::string whole = read_file("session.orv");
  write_file("cut.orv", whole.substr(0, whole.size() / 2));
  write_file("parted.orv", with_lines(whole, 12, "c\n"));
  for (const char* replay : {"cut.orv", "parted.orv"}) {
    // Written anew for each replay, so the second check does not depend on the first.
    write_file("after.dat", "before");
    const Ran r = run(ORVANE_HEADLESS, std::string("--replay ") + replay + " --scores after.dat");
    EXPECT_EQ(r.status, 2) << replay << r.err;
    EXPECT_EQ(read_file("after.dat"), "before") << replay;
  }
  // The whole session writes its table, and nothing beside it.
  const Ran r = run(ORVANE_HEADLESS, "--replay session.orv --scores after.dat");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(read_file("after.dat"), HasSubstr("ACE"));
  // Counts names that begin with after.dat, so a temporary file with a suffix left beside the
  // table would make it two.
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator("."))
    files += entry.path().filename().string().rfind("after.dat", 0) == 0;
  EXPECT_EQ(files, 1u);
}

TEST(HostileReplay, TheTimeLimitEndsAReplay) {
  TempDir dir;
  record_session();
  write_file("after.dat", "before");
  // Half a second is given to show that the limit takes fractions; the message prints it with
  // three decimals. Status 4 tells this end from a refusal, which is 2, and the scores file stays
  // untouched here too.
  const Ran r = run(ORVANE_HEADLESS, "--replay session.orv --limit 20.5 --scores after.dat");
  EXPECT_EQ(r.status, 4) << r.err;
  EXPECT_THAT(r.err, HasSubstr("the replay reached its time limit, 20.500 s into the session"));
  EXPECT_EQ(read_file("after.dat"), "before");
}

// The scratch folders of replays in `folder`.
size_t scratch_folders(const fs::path& folder) {
  size_t n = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    // A search that may start at position 0 alone is a test for the prefix; the comparison adds 0
    // or 1.
    n += entry.path().filename().string().rfind("orvane-replay-", 0) == 0;
  }
  return n;
}

TEST(HostileReplay, ASignalDuringAReplayLeavesNoScratchFolder) {
  TempDir dir;
  record_session();
  // At the closing page, a wait for a key that takes millions of calls.
  const std::string text = read_file("session.orv");
  // The last wait for a key that was answered. The match begins at the newline before it, so at +
  // 1 is the start of that line.
  const size_t at = text.rfind("\nw @");
  ASSERT_NE(at, std::string::npos);
  // An unanswered wait and a keyboard read, then both repeated 8000000 times: 16000002 calls
  // before the recorded key arrives, which keeps the replay busy while the signal is sent.
  write_file("long.orv", text.substr(0, at + 1) + "w\nc\n= 2 8000000\n" + text.substr(at + 1));
  fs::create_directory("tmp");
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    // Forked here instead of going through run(), because the signal has to reach the program
    // itself and not a shell in between. If the exec fails, _exit ends the copy at once, so it
    // does not go on running the tests.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::setenv("TMPDIR", "tmp", 1);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 2);
      ::execl(ORVANE_HEADLESS, ORVANE_HEADLESS, "--replay", "long.orv", nullptr);
      ::_exit(127);
    }
    // Until its scratch folder is there, and a little more.
    for (int i = 0; i < 200 && scratch_folders("tmp") == 0; ++i) {
      // At most 200 waits of 10 ms, two seconds in all, so a replay that makes no folder fails the
      // test instead of hanging it.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::kill(child, signal_number);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The replay has to die of the signal itself, not exit with a status of its own, so that
    // whoever started it can see why it ended.
    ASSERT_TRUE(WIFSIGNALED(status)) << signal_number;
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_EQ(scratch_folders("tmp"), 0u) << signal_number;
  }
  // Killed outright, the folder stays; the next replay removes it.
  const pid_t child = ::fork();
  if (child == 0) {
    ::setenv("TMPDIR", "tmp", 1);
    ::execl(ORVANE_HEADLESS, ORVANE_HEADLESS, "--replay", "long.orv", nullptr);
    ::_exit(127);
  }
  for (int i = 0; i < 200 && scratch_folders("tmp") == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // SIGKILL cannot be caught, so the program had no chance to clean up.
  EXPECT_EQ(scratch_folders("tmp"), 1u);
  EXPECT_EQ(run(ORVANE_HEADLESS, "--replay session.orv").status, 0);
  ::setenv("TMPDIR", "tmp", 1);
  // TMPDIR passes through the shell to this replay, so it works in the folder where the killed one
  // left its files. It is unset afterwards, so that later tests in this process do not inherit it.
  EXPECT_EQ(run(ORVANE_HEADLESS, "--replay session.orv").status, 0);
  ::unsetenv("TMPDIR");
  EXPECT_EQ(scratch_folders("tmp"), 0u);
}

TEST(RunnerType, StoresANameAsTheWindowTypesIt) {
  TempDir dir;
  write_file("z.keys",
             "wait 3\nkey Esc\nwait 4\nkey n\ntype Zo\xC3\xAB\nkey Enter\nwait 5\nkey a\nwait 6\n"
             "key b\nwait 7\nkey c\n");
  ASSERT_EQ(run(ORVANE_HEADLESS, "--keys z.keys").status, 0);
  // The script's two UTF-8 bytes for the e with a diaeresis become the single byte 0x89, its place
  // in code page 437. The five bytes are the quote, the three letters and the first space of the
  // padding.
  EXPECT_EQ(read_file("ORVSA$4.DAT").substr(0, 5), "\"Zo\x89 ");
}

TEST(RunnerOptions, HelpAndVersionPrintAndEnd) {
  TempDir dir;
  for (const char* program : {ORVANE_HEADLESS, ORVANE_GAME}) {
    for (const char* option : {"--help", "-h"}) {
      const Ran r = run(program, option);
      EXPECT_EQ(r.status, 0) << program << " " << option << r.err;
      // Help goes to standard output, which run() leaves in out.txt; it has to be read before the
      // next run overwrites it.
      EXPECT_THAT(read_file("out.txt"), HasSubstr("usage: ")) << program;
    }
    EXPECT_EQ(run(program, "--version").status, 0);
    EXPECT_THAT(read_file("out.txt"), HasSubstr(" 1.0.0")) << program;
  }
}

}  // namespace
}  // namespace orvane
