#pragma once
// What the benchmarks share: a session of the game in a child process (the
// program ends by exiting, so each session needs a process of its own), the
// runner started as a program, and a scratch directory for score files.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace orvane::bench {

using WallClock = std::chrono::steady_clock;

inline double seconds_since(WallClock::time_point start) {
  return std::chrono::duration<double>(WallClock::now() - start).count();
}

// The CPU time this process has used, user and system.
inline double process_cpu_seconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// What a child process reports back: one number, and when it arrived.
struct ChildReport {
  bool ok = false;
  double value = 0;         // what the child wrote on its pipe
  double wall_seconds = 0;  // from just before the fork to the report (or the child's end)
};

// Forks; the child runs `body` with the pipe's write end and must end the
// process itself. Waits for the child's number and its end.
inline ChildReport run_in_child(const std::function<void(int report_fd)>& body) {
  int fds[2];
  ChildReport report;
  if (::pipe(fds) != 0) return report;
  std::fflush(nullptr);
  const WallClock::time_point start = WallClock::now();
  const pid_t pid = ::fork();
  if (pid < 0) return report;
  if (pid == 0) {
    ::close(fds[0]);
    body(fds[1]);
    std::_Exit(120);  // the body should not come back
  }
  ::close(fds[1]);
  double value = 0;
  const ssize_t got = ::read(fds[0], &value, sizeof value);
  report.wall_seconds = seconds_since(start);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  report.ok = got == static_cast<ssize_t>(sizeof value);
  report.value = value;
  return report;
}

inline void send_report(int fd, double value) {
  [[maybe_unused]] const ssize_t n = ::write(fd, &value, sizeof value);
}

// Starts a program with its output thrown away and waits for its end.
// Returns its exit status (-1 when it could not be started) and the wall time.
struct ProgramRun {
  int status = -1;
  double wall_seconds = 0;
  long peak_kib = 0;  // its peak resident memory, from the kernel's account of the child
};

inline ProgramRun run_program_file(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  ProgramRun run;
  const WallClock::time_point start = WallClock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    run.wall_seconds = seconds_since(start);
    run.peak_kib = usage.ru_maxrss;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

// A fresh directory under the system's temporary one, made the current
// directory (the score file lives there), removed at the end.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvane-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    previous_ = std::filesystem::current_path();
    if (!path_.empty()) std::filesystem::current_path(path_);
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

}  // namespace orvane::bench
