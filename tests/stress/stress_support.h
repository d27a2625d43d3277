#pragma once
// What the stress tests share: the runner started in a directory of the
// test's choosing, with a hook in the child before it becomes the runner (to
// drop rights, limit files, be traced); and the score file read the way the
// program reads it, every record of it, failures reported instead of ending.

#include <fcntl.h>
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
#include <vector>

#include "platform/pc/files.h"
#include "scores/score_file.h"
#include "support/score_records.h"
#include "support/temp_dir.h"

namespace orvane::testing {

inline const std::string kScoreFile = score_file_name;

// A user without the administrator's rights, for whom permissions bite.
inline constexpr uid_t kNobody = 65534;

// The temporaries of saves that lie in a directory.
inline std::vector<std::string> save_temporaries(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (is_save_temporary(name, kScoreFile)) names.push_back(name);
  }
  return names;
}

struct Session {
  int status = -1;   // the exit status; 128 + the signal when killed; -1 when it hung
  std::string err;   // standard error
  std::string text;  // the last text grid
};

struct Launch {
  std::filesystem::path dir;      // the current directory: where the score file lies
  std::filesystem::path scratch;  // where the script, the text grid and the output go
  std::string script;
  std::vector<std::string> args;   // more runner arguments
  std::function<void()> in_child;  // runs in the child just before it becomes the runner
  std::string runner = ORVANE_HEADLESS;
  double wall_seconds = 60;  // beyond this the session is taken to hang
};

// The child's side: its directory, its output, the hook, then the runner.
[[noreturn]] inline void become_runner(const Launch& l) {
  const std::string keys = (l.scratch / "session.keys").string();
  const std::string text = (l.scratch / "session.txt").string();
  const std::string out = (l.scratch / "session.out").string();
  const std::string err = (l.scratch / "session.err").string();
  const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (out_fd < 0 || err_fd < 0 || ::dup2(out_fd, 1) < 0 || ::dup2(err_fd, 2) < 0) std::_Exit(120);
  if (::chdir(l.dir.c_str()) != 0) std::_Exit(121);
  if (l.in_child) l.in_child();
  std::vector<std::string> words = {l.runner, "--keys", keys, "--text", text};
  words.insert(words.end(), l.args.begin(), l.args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  ::execv(l.runner.c_str(), argv.data());
  std::_Exit(122);
}

inline int status_of(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return -1;
}

// Runs one session to its end; one that outlasts its wall-clock bound is
// killed and reported as hung.
inline Session run_session(const Launch& l) {
  write_file(l.scratch / "session.keys", l.script);
  std::filesystem::remove(l.scratch / "session.txt");
  const pid_t child = ::fork();
  if (child < 0) return {};
  if (child == 0) become_runner(l);
  Session s;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(l.wall_seconds);
  int raw = 0;
  for (;;) {
    const pid_t done = ::waitpid(child, &raw, WNOHANG);
    if (done == child) {
      s.status = status_of(raw);
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &raw, 0);
      s.status = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  s.err = read_file(l.scratch / "session.err");
  s.text = read_file(l.scratch / "session.txt");
  return s;
}

// Every record of a score file, read field by field as the program reads
// them, beyond ten as well; the failure that would stop the program, if any.
struct ScoreFileReading {
  std::vector<ScoreEntry> rows;
  ReadFailure failure;
  bool loads() const { return !failure.failed(); }
};

inline ScoreFileReading read_score_file(const std::string& bytes) {
  ScoreFileReading r;
  FieldReader reader{file_data(bytes)};
  while (!reader.at_end()) {
    ScoreEntry row;
    r.failure = read_score_fields(reader, row);
    if (r.failure.failed()) break;
    r.rows.push_back(row);
  }
  return r;
}

// The bytes of a table as the program saves it.
inline std::string table_bytes(const std::vector<ScoreEntry>& rows) {
  std::string bytes;
  for (const ScoreEntry& row : rows) {
    bytes += record_line({std::string_view(row.name), row.attacks, row.destroyed, row.percentage});
  }
  return bytes;
}

inline ScoreEntry score_row(std::string_view name, int16_t attacks, int16_t destroyed,
                            float percentage) {
  return ScoreEntry{storable_name(name), attacks, destroyed, percentage};
}

// Opens a directory to every user, so a session run without the
// administrator's rights can work in it.
inline void open_to_all(const std::filesystem::path& dir) {
  std::filesystem::permissions(dir, std::filesystem::perms::all);
}

// The session runs as a user without the administrator's rights, who has them
// not; an ordinary user running the tests is one already.
inline void as_nobody() {
  if (::geteuid() != 0) return;
  if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) std::_Exit(123);
}

// Whether the user the sessions drop to can run a program at `path`.
inline bool nobody_can_run(const std::string& path) {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    as_nobody();
    std::_Exit(::access(path.c_str(), X_OK) == 0 ? 0 : 1);
  }
  int raw = 0;
  ::waitpid(child, &raw, 0);
  return WIFEXITED(raw) && WEXITSTATUS(raw) == 0;
}

// A runner that a session run as another user can reach wherever the build
// tree lies (a clone in a private home folder is out of that user's reach):
// a copy in the scratch directory, which the test opens to all. Empty, with
// `why` set, where even that cannot be reached: the test then skips.
inline std::string runner_for_others(const std::filesystem::path& scratch, std::string& why) {
  if (::geteuid() != 0) return ORVANE_HEADLESS;
  namespace fs = std::filesystem;
  const fs::path copy = scratch / "runner" / "orvane-headless";
  std::error_code ec;
  fs::create_directories(copy.parent_path(), ec);
  fs::copy_file(ORVANE_HEADLESS, copy, fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::permissions(copy.parent_path(), fs::perms::all, ec);
  if (!ec) {
    fs::permissions(copy,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    ec);
  }
  if (ec) {
    why = "the runner cannot be copied to " + copy.string() + ": " + ec.message();
    return "";
  }
  if (!nobody_can_run(copy)) {
    why = "user " + std::to_string(kNobody) + " cannot reach " + copy.string() +
          " (is the temporary directory closed to other users?)";
    return "";
  }
  return copy;
}

}  // namespace orvane::testing
