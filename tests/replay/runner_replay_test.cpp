// Recorded in the runner, played again in the runner: the same trace, text
// grid, picture and score table, byte for byte, and the player's own table
// untouched. Files cut short or damaged end the replay with status 2 and say
// why.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/runner.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using ::testing::HasSubstr;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

const std::string kTable = "\"Old Hand                      \",4,2,50\r\n";

struct Played {
  int status = -1;
  std::string trace, text, err;
};

// The runner in the current folder; `args` need no quoting.
Played headless(const std::string& args) {
  const std::string command = std::string("'") + ORVANE_HEADLESS + "' " + args +
                              " --trace played.trace --text played.txt --screen played.png"
                              " >played.out 2>played.err";
  const int raw = std::system(command.c_str());
  Played p;
  p.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  p.trace = read_file("played.trace");
  p.text = read_file("played.txt");
  p.err = read_file("played.err");
  return p;
}

struct Session {
  const char* what;
  const char* args;  // besides the script
  const char* script;
  bool table;  // the session starts with kTable
  int status;
};

void PrintTo(const Session& s, std::ostream* os) {
  *os << s.what;
}

class RecordedSession : public ::testing::TestWithParam<Session> {};

TEST_P(RecordedSession, ReplaysToTheSameTraceScreensAndTable) {
  const Session& s = GetParam();
  TempDir dir;
  write_file("session.keys", s.script);

  // The session as it plays without a recording.
  std::filesystem::create_directory("plain");
  std::filesystem::current_path("plain");
  if (s.table) write_file("ORVSA$4.DAT", kTable);
  const Played plain = headless(std::string(s.args) + " --keys ../session.keys");
  const std::string plain_table = read_file("ORVSA$4.DAT");
  std::filesystem::current_path("..");

  if (s.table) write_file("ORVSA$4.DAT", kTable);
  const Played recorded =
      headless(std::string(s.args) + " --keys session.keys --record session.orv");
  ASSERT_EQ(recorded.status, s.status) << recorded.err;
  const std::string recorded_picture = read_file("played.png");
  const std::string recorded_table = read_file("ORVSA$4.DAT");
  // A recording changes nothing in the session.
  EXPECT_EQ(recorded.trace, plain.trace);
  EXPECT_EQ(recorded.text, plain.text);
  EXPECT_EQ(recorded_table, plain_table);

  // The player's table now differs from the one the recording started with.
  write_file("ORVSA$4.DAT", "\"Someone Else                  \",1,1,100\r\n");
  const Played replayed = headless("--replay session.orv --scores replayed.dat");
  EXPECT_EQ(replayed.status, s.status) << replayed.err;
  EXPECT_EQ(replayed.err, "");
  EXPECT_EQ(replayed.trace, recorded.trace);
  EXPECT_EQ(replayed.text, recorded.text);
  EXPECT_EQ(read_file("played.png"), recorded_picture);
  EXPECT_EQ(read_file("replayed.dat"), recorded_table);
  EXPECT_EQ(read_file("ORVSA$4.DAT"), "\"Someone Else                  \",1,1,100\r\n");
}

// Steering keys of both kinds, a run to impact, one abandoned, a name, the
// table and the closing pages.
constexpr const char* kWholeSession = R"(wait 3
key Left Left Up
wait 20
key Right PgDn 3 9
wait 44
key Y
wait 46.5
key Esc
wait 48
key N
type Re Player
key Enter
wait 49.5
key Space
wait 50.5
key Enter
wait 52
key Esc
)";

constexpr const char* kDeletion = R"(key y
type Old Hand
key Enter
wait 10
key Esc
wait 11
key n
type Old Hand
key Enter
wait 13
key Space Space Space
)";

INSTANTIATE_TEST_SUITE_P(
    Sessions, RecordedSession,
    ::testing::Values(
        Session{"whole_session", "", kWholeSession, false, 0},
        Session{"deletion_and_entry_over_a_table", "--clock 3600.25", kDeletion, true, 0},
        Session{"mode_1_abandoned", "--adapter 1 --clock 86399.9", "wait 5\nkey Esc\n", false, 3},
        Session{"no_graphics", "--adapter 0", "", false, 0},
        Session{"cut_off_by_the_time_limit", "--limit 20", "wait 3\nkey Up Up\n", false, 4}),
    [](const auto& info) { return std::string(info.param.what); });

class DamagedReplay : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file("session.keys", kWholeSession);
    whole_ = headless("--keys session.keys --record session.orv");
    ASSERT_EQ(whole_.status, 0) << whole_.err;
    file_ = read_file("session.orv");
  }
  TempDir dir_;
  Played whole_;
  std::string file_;
};

TEST_F(DamagedReplay, CutShortPlaysToWhereItEndsAndSaysSo) {
  // Cut inside the run, in the middle of a line.
  const size_t middle = file_.find('\n', file_.size() / 2) - 2;
  write_file("cut.orv", file_.substr(0, middle));
  const Played cut = headless("--replay cut.orv");
  EXPECT_EQ(cut.status, 2);
  EXPECT_THAT(cut.err, HasSubstr("cut.orv: the recording was cut short after line"));
  EXPECT_THAT(cut.err, HasSubstr("the replay ends there"));
  // What was recorded plays the same as far as it goes.
  ASSERT_GT(cut.trace.size(), 1000u);
  EXPECT_LT(cut.trace.size(), whole_.trace.size());
  EXPECT_EQ(cut.trace, whole_.trace.substr(0, cut.trace.size()));
}

TEST_F(DamagedReplay, WithoutItsEndIsWholeButForTheEnd) {
  write_file("killed.orv", file_.substr(0, file_.rfind("x 0\n")));
  const Played killed = headless("--replay killed.orv");
  EXPECT_EQ(killed.status, 2);
  EXPECT_THAT(killed.err, HasSubstr("the recording was cut short"));
  EXPECT_EQ(killed.trace, whole_.trace);
}

TEST_F(DamagedReplay, ACallOutOfPlaceEndsItWhereTheSessionParts) {
  // The first keyboard read after a minute of session becomes a present.
  std::string damaged = file_;
  const size_t at = damaged.find("\nc\n", damaged.size() / 3);
  ASSERT_NE(at, std::string::npos);
  damaged[at + 1] = 'p';
  write_file("damaged.orv", damaged);
  const Played p = headless("--replay damaged.orv");
  EXPECT_EQ(p.status, 2);
  EXPECT_THAT(p.err, HasSubstr("the session parts from its recording (it asks for a keyboard "
                               "read, the recording has a present"));
  EXPECT_EQ(p.trace, whole_.trace.substr(0, p.trace.size()));
}

TEST_F(DamagedReplay, OfAnotherVersionOrGarbledIsRefusedBeforeItPlays) {
  struct Case {
    const char* name;
    std::string text;
    const char* why;
  };
  std::string garbled = file_;
  garbled.insert(garbled.find("\nt ", garbled.size() / 2) + 1, "t x\n");
  for (const Case& c : {Case{"v2.orv", "orvane-replay 2" + file_.substr(15), "format 2"},
                        Case{"garbled.orv", garbled, "a clock reading needs"},
                        Case{"table.orv", std::string("\"ACE\",1,1,100\r\n"), "not a replay"}}) {
    write_file(c.name, c.text);
    std::filesystem::remove("played.trace");
    const Played p = headless(std::string("--replay ") + c.name);
    EXPECT_EQ(p.status, 2) << c.name;
    EXPECT_THAT(p.err, HasSubstr(std::string(c.name) + " is no replay this program can play"));
    EXPECT_THAT(p.err, HasSubstr(c.why));
    EXPECT_EQ(p.trace, "") << c.name;
  }
  EXPECT_FALSE(std::filesystem::exists("ORVSA$4.DAT.new"));
}

TEST(ReplayArguments, AReplayTakesNoScriptAdapterOrClock) {
  TempDir dir;
  write_file("any.orv", "");
  for (const char* extra : {"--keys x.keys", "--adapter 1", "--clock 5", "--record again.orv"}) {
    const Played p = headless(std::string("--replay any.orv ") + extra);
    EXPECT_EQ(p.status, 2) << extra;
    EXPECT_THAT(p.err, HasSubstr("a replay takes its adapter, clock and keys from its file"));
  }
  const Played p = headless("--scores out.dat");
  EXPECT_EQ(p.status, 2);
  EXPECT_THAT(p.err, HasSubstr("--scores and --pictures go with --replay"));
}

}  // namespace
}  // namespace orvane
