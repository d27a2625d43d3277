// Two games on one score file at once: each loads the table for its screen,
// then enters or deletes a name at a moment the test chooses, one before or
// after the other, while the other may be held still in the middle of its
// save. No entry and no deletion may be lost.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "scores/play_totals.h"
#include "scores/score_entry.h"
#include "scores/score_table.h"
#include "stress_support.h"
#include "support/fake_device.h"

namespace orvane::testing {
namespace {

// A device whose keys come from the test through a pipe, one byte a key,
// read only when the game waits for one; each wait is first told back.
class PipedDevice : public FakeDevice {
 public:
  int keys_in = -1;
  int waits_out = -1;
  void wait_for_input(WaitKind kind, double until, const Screen& picture,
                      DeviceAnswer& answer) override {
    if (pending.empty()) {
      if (::write(waits_out, "w", 1) != 1) std::_Exit(20);
      char key = 0;
      if (::read(keys_in, &key, 1) != 1) std::_Exit(21);
      pending.push_back(PcKey{static_cast<uint8_t>(key), 0});
    }
    FakeDevice::wait_for_input(kind, until, picture, answer);
  }
};

struct Move {
  enum class Kind { enter, remove } kind;
  std::string name;
};

// One game in a child process, doing one move.
class Game {
 public:
  explicit Game(const Move& move) : move_(move) {
    int keys[2], waits[2];
    if (::pipe(keys) != 0 || ::pipe(waits) != 0) std::abort();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(keys[1]);
      ::close(waits[0]);
      PipedDevice device;
      device.keys_in = keys[0];
      device.waits_out = waits[1];
      Platform pc(device);
      if (move.kind == Move::Kind::enter) {
        enter_score(pc, 4, PlayTotals{int16_t{1}, int16_t{1}, 100.0f});
      } else {
        show_score_table(pc, 4, false_flag);
      }
      std::_Exit(0);
    }
    ::close(keys[0]);
    ::close(waits[1]);
    keys_ = keys[1];
    waits_ = waits[0];
  }
  ~Game() {
    ::close(keys_);
    ::close(waits_);
  }

  // Waits until the game waits for a key: the table is loaded and shown.
  void until_waiting() const {
    char byte = 0;
    if (::read(waits_, &byte, 1) != 1) std::abort();
  }
  // The keys before the name's save: for a deletion "y", as the question asks.
  void start() const {
    if (move_.kind == Move::Kind::remove) {
      send("y");
      until_waiting();
    }
  }
  // The name and Enter: the save follows at once.
  void save() const { send(move_.name + "\r"); }
  // The key after the save: any key after the entry's table, "n" to the
  // deletion's question.
  void finish() const { send("n"); }
  void hold() const { ::kill(pid_, SIGSTOP); }
  void let_go() const { ::kill(pid_, SIGCONT); }
  int end() const {
    int raw = 0;
    ::waitpid(pid_, &raw, 0);
    return status_of(raw);
  }

 private:
  void send(const std::string& keys) const {
    if (::write(keys_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) std::abort();
  }
  Move move_;
  pid_t pid_ = -1;
  int keys_ = -1;
  int waits_ = -1;
};

std::map<std::string, ScoreEntry> rows_by_name(const std::string& bytes) {
  std::map<std::string, ScoreEntry> rows;
  const ScoreFileReading r = read_score_file(bytes);
  EXPECT_TRUE(r.loads()) << r.failure.text;
  for (const ScoreEntry& row : r.rows)
    rows[row.name.substr(0, row.name.find_last_not_of(' ') + 1)] = row;
  return rows;
}

struct Pair {
  const char* what;
  Move first, second;
  std::vector<std::string> after;  // the names left, in any order
};

void PrintTo(const Pair& p, std::ostream* os) {
  *os << p.what;
}

class TwoGames : public ::testing::TestWithParam<Pair> {
 protected:
  TempDir dir;
};

const std::string kThree =
    table_bytes({score_row("ACE", 4, 3, 75.0f), score_row("BOB", 3, 1, 100.0f / 3),
                 score_row("CAT", 2, 0, 0.0f)});

TEST_P(TwoGames, LoseNoEntryAndNoDeletionHoweverTheirSavesMeet) {
  const Pair& p = GetParam();
  std::mt19937 random(20261223);
  for (int round = 0; round < 24; ++round) {
    write_file(kScoreFile, kThree);
    const Game a(p.first), b(p.second);
    // Both have loaded the table before either saves.
    a.until_waiting();
    b.until_waiting();
    a.start();
    b.start();
    const bool a_first = random() % 2 == 0;
    const Game& one = a_first ? a : b;
    const Game& two = a_first ? b : a;
    // The first game's save, held still for a moment somewhere inside it in
    // most rounds, while the second one saves.
    one.save();
    const auto hold_after = std::chrono::microseconds(random() % 400);
    const bool hold = random() % 4 != 0;
    if (hold) {
      std::this_thread::sleep_for(hold_after);
      one.hold();
    }
    two.save();
    if (hold) {
      std::this_thread::sleep_for(std::chrono::milliseconds(random() % 3));
      one.let_go();
    }
    one.until_waiting();
    two.until_waiting();
    one.finish();
    two.finish();
    ASSERT_EQ(a.end(), 0);
    ASSERT_EQ(b.end(), 0);

    const std::map<std::string, ScoreEntry> rows = rows_by_name(read_file(kScoreFile));
    std::vector<std::string> names;
    for (const auto& [name, row] : rows) names.push_back(name);
    std::vector<std::string> expected = p.after;
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(names, expected) << "round " << round << (a_first ? ", A first" : ", B first")
                               << (hold ? ", held" : "");
    for (const auto& [name, row] : rows) {
      if (name == "ALPHA" || name == "BRAVO") {
        EXPECT_EQ(row.attacks, 1) << name;
      }
    }
    EXPECT_TRUE(save_temporaries(dir.path()).empty());
  }
}

const Move kEnterAlpha{Move::Kind::enter, "ALPHA"};
const Move kEnterBravo{Move::Kind::enter, "BRAVO"};
const Move kDeleteBob{Move::Kind::remove, "BOB"};
const Move kDeleteCat{Move::Kind::remove, "CAT"};

INSTANTIATE_TEST_SUITE_P(
    Moves, TwoGames,
    ::testing::Values(
        Pair{"TwoEntries", kEnterAlpha, kEnterBravo, {"ACE", "BOB", "CAT", "ALPHA", "BRAVO"}},
        Pair{"AnEntryAndADeletion", kEnterAlpha, kDeleteBob, {"ACE", "CAT", "ALPHA"}},
        Pair{"TwoDeletions", kDeleteBob, kDeleteCat, {"ACE"}},
        Pair{"TheSameNameDeletedTwice", kDeleteBob, kDeleteBob, {"ACE", "CAT"}}),
    [](const ::testing::TestParamInfo<Pair>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace orvane::testing
