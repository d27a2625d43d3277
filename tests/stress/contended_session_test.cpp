// Whole sessions of the runner while another game holds the score file: the
// wait goes through the device, so a session that waited records and replays
// exactly, and Esc there gives the save up and lets the game go on.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "stress_support.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

// Another game holding the table's lock for `seconds` (negative: until the
// test ends), from before the session starts.
class Holder {
 public:
  Holder(const fs::path& table, double seconds) {
    int ready[2];
    if (::pipe(ready) != 0) std::abort();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      const int fd = ::open(table.c_str(), O_RDONLY);
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0) std::_Exit(30);
      (void)!::write(ready[1], "x", 1);
      if (seconds < 0) ::pause();
      ::usleep(static_cast<useconds_t>(seconds * 1e6));
      std::_Exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    ready_ = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
  }
  ~Holder() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  bool ready() const { return ready_; }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
};

struct Contended {
  const char* what;
  double hold_seconds;  // negative: for good
  std::string script;
  bool saved;  // the entry is in the table at the end
};

void PrintTo(const Contended& c, std::ostream* os) {
  *os << c.what;
}

const std::vector<ScoreEntry> kThree = {score_row("ACE", 4, 3, 75.0f),
                                        score_row("BOB", 3, 1, 100.0f / 3),
                                        score_row("CAT", 2, 0, 0.0f)};

class ContendedSession : public ::testing::TestWithParam<Contended> {
 protected:
  TempDir scratch;
  fs::path game = scratch.path() / "game";
  void SetUp() override { fs::create_directory(game); }
  Launch launch(const std::string& script, std::vector<std::string> args) const {
    Launch l;
    l.dir = game;
    l.scratch = scratch.path();
    l.script = script;
    l.args = std::move(args);
    l.wall_seconds = 30;
    return l;
  }
};

TEST_P(ContendedSession, RecordsAndReplaysExactly) {
  const Contended& c = GetParam();
  const std::string old = table_bytes(kThree);
  write_file(game / kScoreFile, old);
  const fs::path replay = scratch.path() / "session.orv";
  const fs::path seen = scratch.path() / "at_the_wait.txt";
  Session played;
  {
    const Holder holder(game / kScoreFile, c.hold_seconds);
    ASSERT_TRUE(holder.ready());
    std::string script = c.script;
    script.replace(script.find("SEEN"), 4, seen.string());
    played = run_session(launch(script, {"--record", replay.string(), "--trace",
                                         (scratch.path() / "played.trace").string()}));
  }
  ASSERT_EQ(played.status, 0) << played.err;
  const std::string table = read_file(game / kScoreFile);
  std::vector<ScoreEntry> rows = kThree;
  rows.push_back(score_row("DAN", 1, 0, 0.0f));
  EXPECT_EQ(table, c.saved ? table_bytes(rows) : old);
  EXPECT_TRUE(save_temporaries(game).empty());
  // The game said it waited, and the recording has the waits.
  const std::string at_the_wait = read_file(seen);
  EXPECT_NE(at_the_wait.find(c.saved ? waiting_for_save_text : score_not_saved_text),
            std::string::npos)
      << at_the_wait;
  const std::string recorded = read_file(replay);
  EXPECT_NE(recorded.find("\nh\n"), std::string::npos);
  EXPECT_NE(recorded.find("\nl\n"), std::string::npos);

  // Replayed with the table free, the session waits where it waited.
  const fs::path replayed_table = scratch.path() / "replayed.dat";
  const fs::path replayed_text = scratch.path() / "replayed.txt";
  const fs::path err = scratch.path() / "replay.err";
  const std::string command = "cd '" + scratch.path().string() + "' && '" + ORVANE_HEADLESS +
                              "' --replay '" + replay.string() + "' --scores '" +
                              replayed_table.string() + "' --text '" + replayed_text.string() +
                              "' --trace '" + (scratch.path() / "replayed.trace").string() +
                              "' 2>'" + err.string() + "'";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), played.status) << read_file(err);
  EXPECT_EQ(read_file(err), "");
  EXPECT_EQ(read_file(replayed_text), played.text);
  const std::string trace = read_file(scratch.path() / "played.trace");
  EXPECT_GT(trace.size(), 1000u);
  EXPECT_TRUE(read_file(scratch.path() / "replayed.trace") == trace)
      << "the replay's trace differs from the session's";
  EXPECT_EQ(read_file(replayed_table), table);
}

// One run abandoned, "n", the name DAN and Enter at 5 s, the save waiting for
// the other game; then the table's key and the two closing pages.
const std::string kEnterDan = "wait 3\nkey n\nwait 5\nkey Esc n\ntype DAN\nkey Enter\n";

INSTANTIATE_TEST_SUITE_P(
    Waits, ContendedSession,
    ::testing::Values(
        // The other game lets go after a while: the save goes on.
        Contended{"TheOtherGameLetsGo", 1.5,
                  kEnterDan + "wait 6\nkey Space Space Space\nwait 6.1\ntext SEEN\n", true},
        // The other game is stopped for good: Esc, then Y, gives the save up,
        // a key goes past "The score was not saved", and the game ends.
        Contended{"EscGivesTheSaveUp", -1,
                  kEnterDan + "wait 6.2\nkey Esc\nwait 6.4\nkey y\nwait 6.5\ntext SEEN\nwait 6.6\n"
                              "key Space Space Space\n",
                  false}),
    [](const ::testing::TestParamInfo<Contended>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace orvane::testing
