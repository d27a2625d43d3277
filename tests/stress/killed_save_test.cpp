// Saves killed at every moment they can be. The runner is traced and stopped
// at the entry of each of its system calls, the only moments at which the
// files on the disk can change, and is killed with SIGKILL at one of them,
// before that call is made; the session is run again for every call it makes.
// Each kill must leave the score file holding the whole old table or the whole
// new one, and the next start must run normally, take the stale temporary
// away and keep the table.
//
// ORVANE_KILL_EVERY=N kills at every Nth call only (1, N+1, 2N+1, ...): the
// sanitizers' build, whose runner is many times slower, samples the calls
// this way, while the plain build kills at every one. A save's temporary
// lives over more calls than the sample's step, so a sample still kills
// inside it.

#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "stress_support.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

// The child's status when the machine lets no process trace another.
constexpr int kCannotTrace = 124;

// Every how many calls a session is killed: ORVANE_KILL_EVERY, 1 unless set.
int kill_every() {
  const char* every = std::getenv("ORVANE_KILL_EVERY");
  const int n = every != nullptr ? std::atoi(every) : 1;
  return n > 0 ? n : 1;
}

struct Traced {
  int calls = 0;    // system calls entered
  int status = -1;  // as run_session reports it
  bool temp_at_kill = false;
};

// The score file as it stands: its bytes, or nothing when it does not exist.
std::optional<std::string> score_bytes(const fs::path& dir) {
  if (!fs::exists(dir / kScoreFile)) return std::nullopt;
  return read_file(dir / kScoreFile);
}

// Runs the session traced; kills it at the entry of system call `kill_at`
// (counted from 1, the runner's start included), or lets it run to its end
// when kill_at is 0.
Traced run_traced(const Launch& l, int kill_at) {
  write_file(l.scratch / "session.keys", l.script);
  Traced t;
  const pid_t child = ::fork();
  if (child < 0) return t;
  if (child == 0) {
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) std::_Exit(kCannotTrace);
    ::raise(SIGSTOP);
    become_runner(l);
  }
  int raw = 0;
  ::waitpid(child, &raw, 0);
  if (WIFEXITED(raw)) {
    t.status = status_of(raw);
    return t;
  }
  ::ptrace(PTRACE_SETOPTIONS, child, nullptr,
           PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
  bool entering = true;
  int deliver = 0;
  for (;;) {
    ::ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver)));
    deliver = 0;
    ::waitpid(child, &raw, 0);
    if (WIFEXITED(raw) || WIFSIGNALED(raw)) {
      t.status = status_of(raw);
      return t;
    }
    const int signal = WSTOPSIG(raw);
    if (signal == (SIGTRAP | 0x80)) {
      if (entering && ++t.calls == kill_at) {
        t.temp_at_kill = !save_temporaries(l.dir).empty();
        ::kill(child, SIGKILL);
        ::waitpid(child, &raw, 0);
        t.status = status_of(raw);
        return t;
      }
      entering = !entering;
    } else if (signal != SIGTRAP) {
      deliver = signal;  // the runner's own signals go on to it
    }
  }
}

constexpr fs::perms kShared = fs::perms::owner_read | fs::perms::owner_write |
                              fs::perms::group_read | fs::perms::group_write |
                              fs::perms::others_read | fs::perms::others_write;
constexpr fs::perms kClosedDir = fs::perms::owner_read | fs::perms::owner_exec |
                                 fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec;

struct KillFigures {
  int kills = 0;
  int with_temporary = 0;  // the temporary existed at the kill: killed inside the save
  int left_old = 0;
  int left_new = 0;
};

class KilledSave : public ::testing::Test {
 protected:
  TempDir scratch;
  fs::path game = scratch.path() / "game";

  void SetUp() override { fs::create_directory(game); }

  // The saves made in place: the sessions run as a user who may write the
  // score file but not the directory it lies in.
  bool in_place = false;
  std::string runner = ORVANE_HEADLESS;

  Launch launch(const std::string& script) const {
    Launch l;
    l.dir = game;
    l.scratch = scratch.path();
    l.script = script;
    l.runner = runner;
    if (in_place) l.in_child = as_nobody;
    return l;
  }

  // False, with the reason printed, where the sessions cannot be run so.
  bool save_in_place() {
    std::string why;
    open_to_all(scratch.path());
    runner = runner_for_others(scratch.path(), why);
    if (runner.empty()) {
      std::printf("[ skipped  ] %s\n", why.c_str());
      return false;
    }
    in_place = true;
    return true;
  }

  void given(const std::optional<std::string>& bytes) {
    fs::remove(game / kScoreFile);
    fs::permissions(game, fs::perms::owner_all, fs::perm_options::add);
    for (const std::string& temp : save_temporaries(game)) fs::remove(game / temp);
    if (bytes) {
      write_file(game / kScoreFile, *bytes);
      fs::permissions(game / kScoreFile, kShared);
    }
    if (in_place) fs::permissions(game, kClosedDir);
  }

  // Kills the session at each of its system calls in turn. `old_states` are
  // what the file may hold before the save is made whole (the file missing
  // is nullopt); `expected` what it holds after.
  void kill_everywhere(const std::optional<std::string>& old,
                       const std::vector<std::optional<std::string>>& old_states,
                       const std::string& script, const std::string& expected,
                       KillFigures& figures) {
    given(old);
    const Traced whole = run_traced(launch(script), 0);
    if (whole.status == kCannotTrace) GTEST_SKIP() << "this machine lets no process trace another";
    EXPECT_TRUE(whole.status == 0 || whole.status == 3) << whole.status;
    EXPECT_EQ(score_bytes(game), expected) << "the session does not save what it should";
    EXPECT_GT(whole.calls, 20);
    if (::testing::Test::HasFailure()) return;

    for (int k = 1; k <= whole.calls; k += kill_every()) {
      given(old);
      const Traced cut = run_traced(launch(script), k);
      if (cut.status != 128 + SIGKILL) {
        // A runner built with the sanitizers makes a few system calls more or
        // fewer from one start to the next: this one ended before call k, as
        // the whole session did.
        ASSERT_EQ(cut.status, whole.status) << "call " << k;
        ASSERT_EQ(score_bytes(game), expected) << "call " << k;
        continue;
      }
      ++figures.kills;
      if (cut.temp_at_kill) ++figures.with_temporary;

      const std::optional<std::string> left = score_bytes(game);
      // Saved in place, a kill between the write and the cut leaves the new
      // table ended by a Ctrl-Z, the old bytes' end after it: the new table.
      const bool is_new = left && file_data(*left) == expected;
      bool is_old = false;
      for (const std::optional<std::string>& s : old_states) is_old = is_old || left == s;
      ASSERT_TRUE(is_new || is_old) << "killed at call " << k << " of " << whole.calls
                                    << ", the file holds: " << left.value_or("(no file)");
      if (left) {
        ASSERT_TRUE(read_score_file(*left).loads()) << "call " << k;
      }
      figures.left_new += is_new ? 1 : 0;
      figures.left_old += is_new ? 0 : 1;

      // The next start runs as ever, takes the temporary away, keeps the table.
      Launch next = launch("wait 3\nkey n\n");
      const Session s = run_session(next);
      ASSERT_EQ(s.status, 3) << "the next start after a kill at call " << k << ": " << s.err;
      EXPECT_TRUE(s.err.empty()) << s.err;
      ASSERT_TRUE(save_temporaries(game).empty()) << "call " << k;
      ASSERT_EQ(score_bytes(game), left.value_or("")) << "call " << k;
    }
    std::printf("[ figures  ] %d kills, %d inside the save, %d left the old table, %d the new\n",
                figures.kills, figures.with_temporary, figures.left_old, figures.left_new);
    RecordProperty("kills", figures.kills);
    RecordProperty("kills_inside_the_save", figures.with_temporary);
  }
};

const std::vector<ScoreEntry> kThree = {score_row("ACE", 4, 3, 75.0f),
                                        score_row("BOB", 3, 1, 100.0f / 3),
                                        score_row("CAT", 2, 0, 0.0f)};

std::vector<ScoreEntry> ten_players() {
  std::vector<ScoreEntry> rows;
  for (int16_t i = 0; i < 10; ++i) {
    rows.push_back(score_row("PLAYER " + std::to_string(i), static_cast<int16_t>(10 + i),
                             static_cast<int16_t>(10 - i), static_cast<float>(10 - i) * 9.5f));
  }
  return rows;
}

// The deletion at start-up: "y", the name, Enter; then "n" to the question.
constexpr const char* kDeleteBob = "wait 3\nkey y\ntype BOB\nkey Enter\nwait 4\nkey n\n";
// One run abandoned, "n", a name, the table, the two closing pages.
std::string enter_name(const std::string& name, bool table_first) {
  return std::string("wait 3\n") + (table_first ? "key n\n" : "") + "wait 5\nkey Esc n\ntype " +
         name + "\nkey Enter Space Space Space\n";
}

TEST_F(KilledSave, ADeletionLeavesTheWholeOldTableOrTheWholeNewOne) {
  const std::string old = table_bytes(kThree);
  KillFigures f;
  kill_everywhere(old, {old}, kDeleteBob, table_bytes({kThree[0], kThree[2]}), f);
  if (IsSkipped()) return;
  EXPECT_GT(f.with_temporary, 0);
  EXPECT_GT(f.left_old, 0);
  EXPECT_GT(f.left_new, 0);
}

TEST_F(KilledSave, DeletingTheOnlyRowLeavesItOrAnEmptyFile) {
  const std::string old = table_bytes({kThree[1]});
  KillFigures f;
  kill_everywhere(old, {old}, kDeleteBob, "", f);
  if (IsSkipped()) return;
  EXPECT_GT(f.with_temporary, 0);
}

TEST_F(KilledSave, AnEntryIntoAFullTableLeavesTheOldTenOrTheNewTen) {
  const std::vector<ScoreEntry> ten = ten_players();
  const std::string old = table_bytes(ten);
  std::vector<ScoreEntry> after = ten;
  after.back() = score_row("NEWCOMER", 1, 0, 0.0f);  // row 10 gives way
  KillFigures f;
  kill_everywhere(old, {old}, enter_name("NEWCOMER", true), table_bytes(after), f);
  if (IsSkipped()) return;
  EXPECT_GT(f.with_temporary, 0);
}

TEST_F(KilledSave, TheFirstStartAndItsEntryLeaveNoFileAnEmptyOneOrTheEntry) {
  KillFigures f;
  kill_everywhere(std::nullopt, {std::nullopt, std::string()}, enter_name("ACE", false),
                  table_bytes({score_row("ACE", 1, 0, 0.0f)}), f);
  if (IsSkipped()) return;
  EXPECT_GT(f.with_temporary, 0);
}

// Saved in place, as where the directory is closed to the player: each
// write goes over the old table in one step, so a kill still leaves one of
// the two tables.
TEST_F(KilledSave, ADeletionInPlaceLeavesTheWholeOldTableOrTheWholeNewOne) {
  if (!save_in_place()) GTEST_SKIP() << "no user to run the sessions as";
  const std::string old = table_bytes(kThree);
  KillFigures f;
  kill_everywhere(old, {old}, kDeleteBob, table_bytes({kThree[0], kThree[2]}), f);
  if (IsSkipped()) return;
  EXPECT_EQ(f.with_temporary, 0);
  EXPECT_GT(f.left_old, 0);
  EXPECT_GT(f.left_new, 0);
}

TEST_F(KilledSave, AnEntryInPlaceIntoAFullTableLeavesTheOldTenOrTheNewTen) {
  if (!save_in_place()) GTEST_SKIP() << "no user to run the sessions as";
  const std::vector<ScoreEntry> ten = ten_players();
  const std::string old = table_bytes(ten);
  std::vector<ScoreEntry> after = ten;
  after.back() = score_row("NEWCOMER", 1, 0, 0.0f);
  KillFigures f;
  kill_everywhere(old, {old}, enter_name("NEWCOMER", true), table_bytes(after), f);
  if (IsSkipped()) return;
  EXPECT_GT(f.left_old, 0);
  EXPECT_GT(f.left_new, 0);
}

// ---- The order of a save's calls ----------------------------------------------------
// A kill shows only that each moment leaves a whole table; the order of the
// calls that put the save on the disk is what makes it last a power cut as
// well: the temporary written and synced before it replaces the table, the
// folder synced after; in place, the records written, the file cut and then
// synced. strace, watching the runner, names each call's file.

// A call of the save as "call file [file]", the files named by what they are
// to the save: "temp", "table", "folder"; empty for a call on another file.
std::string save_call(const std::string& line, const fs::path& game) {
  const size_t open = line.find('(');
  if (open == std::string::npos) return "";
  std::string call = line.substr(0, open);
  call = call.substr(call.find_last_of(' ') + 1);
  auto what = [&](const std::string& path) -> std::string {
    const fs::path p(path);
    const std::string base = p.filename().string();
    if (is_save_temporary(base, kScoreFile)) return "temp";
    if (base == kScoreFile) return "table";
    std::error_code ec;
    if (fs::equivalent(p, game, ec)) return "folder";
    return "";
  };
  std::string said = call;
  size_t at = open + 1;
  for (int arg = 0; arg < 2 && at < line.size(); ++arg) {
    std::string path;
    if (line[at] == '"') {
      const size_t end = line.find('"', at + 1);
      if (end == std::string::npos) break;
      path = line.substr(at + 1, end - at - 1);
      at = end + 1;
    } else {
      const size_t lt = line.find('<', at);
      const size_t gt = lt == std::string::npos ? lt : line.find('>', lt);
      const size_t comma = line.find(',', at);
      if (gt == std::string::npos || (comma != std::string::npos && comma < lt)) break;
      path = line.substr(lt + 1, gt - lt - 1);
      at = gt + 1;
    }
    const std::string named = what(path);
    if (named.empty()) return "";
    said += " " + named;
    if (call.rfind("rename", 0) != 0) break;  // only a rename names two files
    const size_t next = line.find(", ", at);
    if (next == std::string::npos) break;
    at = next + 2;
  }
  return said == call ? "" : said;
}

class SaveOrder : public KilledSave {
 protected:
  // The save's calls of one whole session, in order; none when strace is
  // missing (the test fails and says how to get it).
  std::optional<std::vector<std::string>> save_calls(const std::string& script) {
    if (std::system("command -v strace >/dev/null") != 0) {
      ADD_FAILURE() << "strace is missing: scripts/install-deps --test installs it";
      return std::nullopt;
    }
    const fs::path trace = scratch.path() / "save.trace";
    const fs::path wrapper = scratch.path() / "traced-runner";
    write_file(wrapper, "#!/bin/sh\nexec strace -f -qq -y -o '" + trace.string() +
                            "' -e trace=write,pwrite64,fsync,fdatasync,ftruncate,rename,renameat,"
                            "renameat2 '" +
                            runner + "' \"$@\"\n");
    fs::permissions(wrapper, fs::perms::all);
    open_to_all(scratch.path());
    Launch l = launch(script);
    l.runner = wrapper.string();
    const Session s = run_session(l);
    EXPECT_TRUE(s.status == 0 || s.status == 3) << s.status << ": " << s.err;
    std::vector<std::string> calls;
    std::istringstream lines(read_file(trace));
    for (std::string line; std::getline(lines, line);) {
      const std::string call = save_call(line, game);
      if (!call.empty()) calls.push_back(call);
    }
    return calls;
  }
};

TEST_F(SaveOrder, ASaveSyncsItsTemporaryBeforeTheRenameAndTheFolderAfter) {
  given(table_bytes(kThree));
  const auto calls = save_calls(kDeleteBob);
  if (!calls) return;
  EXPECT_EQ(*calls, (std::vector<std::string>{"write temp", "fsync temp", "rename temp table",
                                              "fsync folder"}));
  EXPECT_EQ(score_bytes(game), table_bytes({kThree[0], kThree[2]}));
}

TEST_F(SaveOrder, ASaveInPlaceWritesThenCutsThenSyncs) {
  if (!save_in_place()) GTEST_SKIP() << "no user to run the sessions as";
  given(table_bytes(kThree));
  const auto calls = save_calls(kDeleteBob);
  if (!calls) return;
  EXPECT_EQ(*calls, (std::vector<std::string>{"pwrite64 table", "ftruncate table", "fsync table"}));
  EXPECT_EQ(score_bytes(game), table_bytes({kThree[0], kThree[2]}));
}

}  // namespace
}  // namespace orvane::testing
