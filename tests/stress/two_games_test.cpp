// Two games on one score file at once: each loads the table for its screen,
// then enters or deletes a name at a moment the test chooses, one before or
// after the other, while the other may be held still in the middle of its
// save. No entry and no deletion may be lost.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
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
#include "support/failing_calls.h"
#include "support/fake_device.h"

namespace orvane::testing {
namespace {

// A device whose keys come from the test through a pipe, one byte a key,
// read only when the game waits for one; each wait is first told back. On
// request it also tells the first wait for another game's save ("l"), and
// stops at the game's `gate`-th lock or load that found the file free ("q")
// until the test sends a byte: a game held still with the table locked.
class PipedDevice : public FakeDevice {
 public:
  int keys_in = -1;
  int waits_out = -1;
  bool tell_lock_waits = false;
  int gate = 0;
  void wait_for_input(WaitKind kind, double until, const Screen& picture,
                      DeviceAnswer& answer) override {
    if (kind == WaitKind::lock && tell_lock_waits && !told_lock_wait_) {
      told_lock_wait_ = true;
      if (::write(waits_out, "l", 1) != 1) std::_Exit(22);
    }
    // Waiting for the other game's save is no wait for a key of the test's.
    if (pending.empty() && kind != WaitKind::lock) {
      if (::write(waits_out, "w", 1) != 1) std::_Exit(20);
      // The keys the test sent at once arrive together, as typed ahead.
      char keys[64];
      if (::read(keys_in, keys, 1) != 1) std::_Exit(21);
      int more = 0;
      ::ioctl(keys_in, FIONREAD, &more);
      const ssize_t got =
          more > 0 ? ::read(keys_in, keys + 1, std::min<size_t>(sizeof keys - 1, size_t(more))) : 0;
      for (ssize_t i = 0; i <= got; ++i) pending.push_back(PcKey{static_cast<uint8_t>(keys[i]), 0});
    }
    FakeDevice::wait_for_input(kind, until, picture, answer);
  }
  bool another_game_holds_file(bool as_found) override {
    if (!as_found && ++free_found_ == gate) {
      char go = 0;
      if (::write(waits_out, "q", 1) != 1 || ::read(keys_in, &go, 1) != 1) std::_Exit(23);
    }
    return as_found;
  }

 private:
  bool told_lock_wait_ = false;
  int free_found_ = 0;
};

struct Move {
  enum class Kind { enter, remove } kind;
  std::string name;
  bool flock_fails = false;  // as on a file system that keeps no locks
  bool tell_lock_waits = false;
  int gate = 0;  // see PipedDevice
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
      if (move.flock_fails && !fail_system_call(SYS_flock, ENOLCK)) std::_Exit(24);
      PipedDevice device;
      device.keys_in = keys[0];
      device.waits_out = waits[1];
      device.tell_lock_waits = move.tell_lock_waits;
      device.gate = move.gate;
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

  // Waits until the game waits for a key ("w": the table is loaded and
  // shown), or, where asked for, for another game's save ("l") or at its
  // gate ("q"); says which.
  char until_waiting() const {
    char byte = 0;
    if (::read(waits_, &byte, 1) != 1) std::abort();
    return byte;
  }
  // Through its gate: the game goes on with the file locked.
  void through_gate() const { send("g"); }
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
    EXPECT_FALSE(std::filesystem::exists(kScoreFile + std::string(lock_beside_suffix)));
  }
}

const Move kEnterAlpha{Move::Kind::enter, "ALPHA"};
const Move kEnterBravo{Move::Kind::enter, "BRAVO"};
const Move kDeleteBob{Move::Kind::remove, "BOB"};
const Move kDeleteCat{Move::Kind::remove, "CAT"};
const Move kEnterAlphaNoFlock{Move::Kind::enter, "ALPHA", true};
const Move kEnterBravoNoFlock{Move::Kind::enter, "BRAVO", true};
const Move kDeleteBobNoFlock{Move::Kind::remove, "BOB", true};

INSTANTIATE_TEST_SUITE_P(
    Moves, TwoGames,
    ::testing::Values(
        Pair{"TwoEntries", kEnterAlpha, kEnterBravo, {"ACE", "BOB", "CAT", "ALPHA", "BRAVO"}},
        Pair{"AnEntryAndADeletion", kEnterAlpha, kDeleteBob, {"ACE", "CAT", "ALPHA"}},
        Pair{"TwoDeletions", kDeleteBob, kDeleteCat, {"ACE"}},
        Pair{"TheSameNameDeletedTwice", kDeleteBob, kDeleteBob, {"ACE", "CAT"}},
        // Where flock fails (some network and user-space file systems), the
        // lock file beside the table keeps the two saves apart just as well.
        Pair{"TwoEntriesWhereFlockFails",
             kEnterAlphaNoFlock,
             kEnterBravoNoFlock,
             {"ACE", "BOB", "CAT", "ALPHA", "BRAVO"}},
        Pair{"AnEntryAndADeletionWhereFlockFails",
             kEnterAlphaNoFlock,
             kDeleteBobNoFlock,
             {"ACE", "CAT", "ALPHA"}}),
    [](const ::testing::TestParamInfo<Pair>& info) { return std::string(info.param.what); });

// Three games: the first holds the table locked inside its save while the
// second waits for it on the file it opened then; the first's save renames a
// new table under the name. The second must lock that new table, not the
// old file it waited on, so a third game arriving then waits for the second.
TEST(ThreeGames, AGameThatWaitedLocksTheTableAnotherSaveRenamedIntoPlace) {
  TempDir dir;
  write_file(kScoreFile, kThree);
  // Each gate is the game's second lock or load that finds the file free:
  // the first is its table's load for the screen, the second its lock.
  const Game holder(Move{Move::Kind::enter, "HOTEL", false, true, 2});
  const Game waiter(Move{Move::Kind::enter, "BRAVO", false, true, 2});
  ASSERT_EQ(holder.until_waiting(), 'w');
  ASSERT_EQ(waiter.until_waiting(), 'w');
  holder.save();
  ASSERT_EQ(holder.until_waiting(), 'q') << "the first game holds the table";
  waiter.save();
  ASSERT_EQ(waiter.until_waiting(), 'l') << "the second game waits for it";
  holder.through_gate();
  ASSERT_EQ(holder.until_waiting(), 'w') << "the first game's table is saved and shown";
  ASSERT_EQ(waiter.until_waiting(), 'q') << "the second game holds the table now";

  const Game third(Move{Move::Kind::enter, "CHARLIE", false, true, 0});
  ASSERT_EQ(third.until_waiting(), 'w');
  third.save();
  const char third_did = third.until_waiting();
  EXPECT_EQ(third_did, 'l')
      << "the third game saved while the second held the table: the second's lock was on "
         "the file the first game's save renamed away";
  waiter.through_gate();
  holder.finish();
  ASSERT_EQ(waiter.until_waiting(), 'w');
  waiter.finish();
  if (third_did == 'l') {
    ASSERT_EQ(third.until_waiting(), 'w');
  }
  third.finish();
  EXPECT_EQ(holder.end(), 0);
  EXPECT_EQ(waiter.end(), 0);
  EXPECT_EQ(third.end(), 0);
  std::vector<std::string> names;
  for (const auto& [name, row] : rows_by_name(read_file(kScoreFile))) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"ACE", "BOB", "BRAVO", "CAT", "CHARLIE", "HOTEL"}));
  EXPECT_TRUE(save_temporaries(dir.path()).empty());
}

}  // namespace
}  // namespace orvane::testing
