// Monkey sessions: the runner played by random keys at random times, over a
// random table. ESC, steering keys, the answers in both cases and other keys,
// deletions, names with commas, quotes, 40 characters and blanks, bursts that
// overfill the keyboard buffer. Every session must end by itself (the game
// ended, or it waits for a key the script will never press), never crash,
// never hang, and leave a score file that loads, holds at most ten rows in
// rank order, and differs from the table it started with only as one entry
// and the deletions can make it differ.
//
// ORVANE_MONKEY_SESSIONS and ORVANE_MONKEY_SEED choose how many sessions and
// which; the suite runs 240 of seed 1.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "stress_support.h"
#include "support/case_names.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kShards = 8;

uint64_t setting(const char* name, uint64_t fallback) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return fallback;
  return std::strtoull(value, nullptr, 10);
}

class Dice {
 public:
  explicit Dice(uint64_t seed) : engine_(seed) {}
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine_); }
  bool chance(int percent) { return below(100) < percent; }
  template <typename T>
  const T& pick(const std::vector<T>& items) {
    return items[static_cast<size_t>(below(static_cast<int>(items.size())))];
  }

 private:
  std::mt19937_64 engine_;
};

// A name as a player might type it: short or long, with blanks before, after
// or inside, commas, quotes, or a letter of the PC's upper half.
std::string random_name(Dice& dice) {
  static const std::string letters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static const std::vector<std::string> kOdd = {",", "\"", "'", " ", "#", "-", ".", "\xE9", ",,"};
  std::string name;
  if (dice.chance(10)) name += std::string(static_cast<size_t>(1 + dice.below(11)), ' ');
  const int length = dice.chance(15) ? 30 + dice.below(15) : 1 + dice.below(12);
  while (static_cast<int>(name.size()) < length) {
    if (dice.chance(15)) {
      name += dice.pick(kOdd);
    } else {
      name += letters[static_cast<size_t>(dice.below(static_cast<int>(letters.size())))];
    }
  }
  if (dice.chance(10)) name += "   ";
  return name;
}

// A table the game could have written: distinct names, hits no more than
// attacks, ranked by percentage.
std::vector<ScoreEntry> random_table(Dice& dice) {
  std::vector<ScoreEntry> rows;
  std::set<std::string> names;
  const int count = dice.below(11);
  while (static_cast<int>(rows.size()) < count) {
    const std::string name = storable_name(random_name(dice));
    if (name.find_first_not_of(' ') >= 10 || !names.insert(name).second) continue;
    const auto attacks = static_cast<int16_t>(1 + dice.below(dice.chance(5) ? 32767 : 200));
    const auto destroyed = static_cast<int16_t>(dice.below(attacks + 1));
    const float percentage =
        destroyed == 0 ? 0.0f
                       : static_cast<float>(static_cast<double>(destroyed) / attacks * 100.0);
    rows.push_back(ScoreEntry{name, attacks, destroyed, percentage});
  }
  std::stable_sort(rows.begin(), rows.end(), [](const ScoreEntry& a, const ScoreEntry& b) {
    return a.percentage > b.percentage;
  });
  return rows;
}

struct Monkey {
  std::string script;
  double last_wait = 0;
};

Monkey random_script(Dice& dice, const std::vector<ScoreEntry>& table) {
  static const std::vector<std::string> kSteering = {"Up",  "Down", "Left", "Right", "Home",
                                                     "End", "PgUp", "PgDn", "5",     "8"};
  static const std::vector<std::string> kOther = {"x",   "Q",  "1",   "Space", "Enter", "Backspace",
                                                  "Tab", "F1", "Ins", "Del",   "F12",   "z"};
  static const std::vector<std::string> kAnswers = {"y", "Y", "n", "N"};
  Monkey m;
  double t = 0;
  const int events = 1 + dice.below(40);
  for (int e = 0; e < events; ++e) {
    t += dice.chance(30) ? dice.below(20000) / 1000.0 : dice.below(3000) / 1000.0;
    m.script += "wait " + std::to_string(t) + "\n";
    switch (dice.below(8)) {
      case 0:
        m.script += "key Esc\n";
        break;
      case 1: {
        m.script += "key";
        for (int k = 1 + dice.below(5); k > 0; --k) m.script += " " + dice.pick(kSteering);
        m.script += "\n";
        break;
      }
      case 2:
      case 3:
        m.script += "key " + dice.pick(kAnswers) + "\n";
        break;
      case 4:
        m.script += "key " + dice.pick(kOther) + "\n";
        break;
      case 5: {
        const std::string name = random_name(dice);
        m.script += "type " + name + "\n";
        if (dice.chance(85)) m.script += "key Enter\n";
        break;
      }
      case 6: {
        // A deletion: of a row's name, or of one a little off it.
        m.script += "key y\n";
        std::string name =
            table.empty() || dice.chance(25) ? random_name(dice) : dice.pick(table).name;
        while (!name.empty() && name.back() == ' ') name.pop_back();
        if (name.empty()) name = " ";
        if (dice.chance(15)) name[0] = static_cast<char>(std::tolower(name[0]));
        m.script += "type " + name + "\nkey Enter\n";
        break;
      }
      default: {
        // A burst of keys, more than the buffer holds.
        m.script += "key";
        for (int k = 10 + dice.below(25); k > 0; --k) {
          m.script += " " + dice.pick(dice.chance(50) ? kSteering : kOther);
        }
        m.script += "\n";
        break;
      }
    }
  }
  m.last_wait = t;
  return m;
}

std::string line_of(const ScoreEntry& row) {
  return table_bytes({row});
}

// How the table may have changed: rows kept as they were, rows gone, and at
// most one row new or updated, by the one entry. (Which name that row bears is
// not foretold: keys pressed ahead wait in the buffer and may begin it.)
void expect_one_entry_at_most(const std::vector<ScoreEntry>& before,
                              const std::vector<ScoreEntry>& after) {
  std::set<std::string> old_lines;
  for (const ScoreEntry& row : before) old_lines.insert(line_of(row));
  int changed = 0;
  for (const ScoreEntry& row : after) changed += old_lines.count(line_of(row)) == 0 ? 1 : 0;
  EXPECT_LE(changed, 1) << "more rows new or updated than one entry makes";
  EXPECT_LE(after.size(), before.size() + 1);
}

struct Figures {
  int sessions = 0, ended = 0, waiting = 0, changed = 0;
};

void check_session(const Session& s, const fs::path& game, const std::string& initial,
                   const std::vector<ScoreEntry>& before) {
  ASSERT_TRUE(s.status == 0 || s.status == 3) << (s.status == -1    ? "hung"
                                                  : s.status == 4   ? "still busy at the time limit"
                                                  : s.status >= 128 ? "crashed"
                                                                    : "failed")
                                              << ", status " << s.status << "\n"
                                              << s.err;
  EXPECT_TRUE(s.err.empty()) << s.err;
  EXPECT_TRUE(save_temporaries(game).empty());
  ASSERT_TRUE(fs::exists(game / kScoreFile));
  const std::string bytes = read_file(game / kScoreFile);
  const ScoreFileReading after = read_score_file(bytes);
  ASSERT_TRUE(after.loads()) << after.failure.text << " (" << after.failure.cause << ")\n" << bytes;
  ASSERT_LE(after.rows.size(), 10u) << bytes;
  std::set<std::string> names;
  for (size_t i = 0; i < after.rows.size(); ++i) {
    const ScoreEntry& row = after.rows[i];
    EXPECT_TRUE(names.insert(row.name).second) << "two rows for " << row.name;
    EXPECT_EQ(row.name.find('"'), std::string::npos) << "a quote the file cannot carry";
    EXPECT_GE(row.destroyed, 0);
    EXPECT_LE(row.destroyed, row.attacks) << line_of(row);
    EXPECT_GE(row.percentage, 0.0f);
    EXPECT_LE(row.percentage, 100.0f);
    if (i > 0) {
      EXPECT_GE(after.rows[i - 1].percentage, row.percentage) << "out of rank order";
    }
  }
  if (bytes != initial) expect_one_entry_at_most(before, after.rows);
}

class MonkeySessions : public ::testing::TestWithParam<int> {};

TEST_P(MonkeySessions, EndByThemselvesAndLeaveAWholeRankedTable) {
  const uint64_t sessions = setting("ORVANE_MONKEY_SESSIONS", 240);
  const uint64_t seed = setting("ORVANE_MONKEY_SEED", 1);
  TempDir scratch;
  const fs::path game = scratch.path() / "game";
  Figures figures;
  for (uint64_t i = static_cast<uint64_t>(GetParam()); i < sessions; i += kShards) {
    Dice dice(seed * 0x9E3779B97F4A7C15ULL + i);
    fs::remove_all(game);
    fs::create_directory(game);
    const bool first_start = dice.chance(5);
    const std::vector<ScoreEntry> before =
        first_start ? std::vector<ScoreEntry>{} : random_table(dice);
    const std::string initial = table_bytes(before);
    if (!first_start) write_file(game / kScoreFile, initial);
    const Monkey monkey = random_script(dice, before);

    Launch l;
    l.dir = game;
    l.scratch = scratch.path();
    l.script = monkey.script;
    // Time enough for a run begun at the last key to reach its impact; a
    // session still busy beyond has hung.
    l.args = {"--limit", std::to_string(monkey.last_wait + 200), "--clock",
              std::to_string(dice.below(86400))};
    l.wall_seconds = 60;
    const Session s = run_session(l);
    {
      SCOPED_TRACE("session " + std::to_string(i) + " of seed " + std::to_string(seed) +
                   ", table:\n" + initial + "script:\n" + monkey.script);
      check_session(s, game, initial, before);
    }
    if (::testing::Test::HasFatalFailure()) return;
    ++figures.sessions;
    figures.ended += s.status == 0 ? 1 : 0;
    figures.waiting += s.status == 3 ? 1 : 0;
    figures.changed += read_file(game / kScoreFile) != initial ? 1 : 0;
  }
  std::printf(
      "[ figures  ] %d sessions: %d played to the end, %d left waiting for a key, "
      "%d changed the table\n",
      figures.sessions, figures.ended, figures.waiting, figures.changed);
  RecordProperty("sessions", figures.sessions);
}

INSTANTIATE_TEST_SUITE_P(Shards, MonkeySessions, ::testing::Range(0, kShards), NamedBy{"shard"});

}  // namespace
}  // namespace orvane::testing
