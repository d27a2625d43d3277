#include "platform/devices/replay_scratch.h"

#include <dirent.h>
#if defined(__linux__)
#include <sys/syscall.h>
#endif
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "platform/devices/recording_device.h"
#include "platform/formats/input_file.h"

namespace orvane {

namespace {

constexpr std::string_view folder_prefix = "orvane-replay-";
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP};

// What a signal's handler needs to remove the folder, set before it is
// installed: a handler may touch nothing else. The one replay of the process
// owns it.
struct SignalCleanup {
  char folder[4096] = {};
  char table[256] = {};
  int scratch = -1;
  bool installed[3] = {false, false, false};
};
SignalCleanup signal_cleanup;

// Removes the folder's files and the folder, with calls a signal's handler
// may make; then the signal takes its ordinary course.
void remove_on_signal(int signal_number) {
  if (signal_cleanup.scratch >= 0) {
    // The folder holds the table and, during a save, its temporary.
    ::unlinkat(signal_cleanup.scratch, signal_cleanup.table, 0);
#if defined(__linux__)
    // The other names read with the system's own call, which allocates
    // nothing; the same directory offset never comes twice.
    alignas(8) static char entries[4096];
    ::lseek(signal_cleanup.scratch, 0, SEEK_SET);
    for (;;) {
      const long got = ::syscall(SYS_getdents64, signal_cleanup.scratch, entries, sizeof entries);
      if (got <= 0) break;
      for (long at = 0; at < got;) {
        // struct linux_dirent64: inode, offset, record length, type, name.
        unsigned short length = 0;
        std::memcpy(&length, entries + at + 16, sizeof length);
        const char* name = entries + at + 19;
        if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) {
          ::unlinkat(signal_cleanup.scratch, name, 0);
        }
        if (length == 0) break;
        at += length;
      }
    }
#endif
    ::rmdir(signal_cleanup.folder);
  }
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

void install_signal_cleanup(const std::string& folder, const std::string& table, int scratch) {
  if (folder.size() >= sizeof signal_cleanup.folder ||
      table.size() >= sizeof signal_cleanup.table) {
    return;
  }
  std::memcpy(signal_cleanup.folder, folder.c_str(), folder.size() + 1);
  std::memcpy(signal_cleanup.table, table.c_str(), table.size() + 1);
  signal_cleanup.scratch = scratch;
  for (size_t i = 0; i < std::size(ending_signals); ++i) {
    struct sigaction now {};
    if (::sigaction(ending_signals[i], nullptr, &now) != 0) continue;
    // A signal the program already handles (the window turns SIGINT and
    // SIGTERM into a quit, which ends the replay in order) is left to it.
    if (now.sa_handler != SIG_DFL || (now.sa_flags & SA_SIGINFO) != 0) continue;
    struct sigaction cleanup {};
    cleanup.sa_handler = remove_on_signal;
    sigemptyset(&cleanup.sa_mask);
    for (const int other : ending_signals) sigaddset(&cleanup.sa_mask, other);
    signal_cleanup.installed[i] = ::sigaction(ending_signals[i], &cleanup, nullptr) == 0;
  }
}

void remove_signal_cleanup() {
  for (size_t i = 0; i < std::size(ending_signals); ++i) {
    if (signal_cleanup.installed[i]) ::signal(ending_signals[i], SIG_DFL);
    signal_cleanup.installed[i] = false;
  }
  signal_cleanup.scratch = -1;
}

}  // namespace

ReplayScratch::~ReplayScratch() {
  leave();
}

void ReplayScratch::remove_stale(const std::string& base) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, folder_prefix.size(), folder_prefix) != 0) continue;
    // orvane-replay-PID-XXXXXX: the game that made it.
    const size_t dash = name.find('-', folder_prefix.size());
    if (dash == std::string::npos || dash == folder_prefix.size() ||
        dash > folder_prefix.size() + 9)
      continue;
    long pid = 0;
    bool digits = true;
    for (size_t i = folder_prefix.size(); i < dash; ++i) {
      digits = digits && name[i] >= '0' && name[i] <= '9';
      pid = pid * 10 + (name[i] - '0');
    }
    struct stat st {};
    if (!digits || pid <= 0 || ::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != ::getuid()) {
      continue;
    }
    // Gone, not merely another user's: only then is the folder stale.
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    std::error_code removed;
    std::filesystem::remove_all(it->path(), removed);
  }
}

bool ReplayScratch::enter(const std::string& table_name, const std::optional<std::string>& table,
                          std::string& error) {
  table_name_ = table_name;
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  // Named from the root: the replay works inside it, and a signal's handler
  // removes it from there.
  base = std::filesystem::absolute(base, ec);
  remove_stale(base.string());
  std::string pattern =
      (base / (std::string(folder_prefix) + std::to_string(::getpid()) + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) {
    error = "cannot make a scratch folder in " + excerpt(base.string(), 200) + ": " +
            std::strerror(errno);
    return false;
  }
  folder_ = pattern;
  home_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  scratch_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  bool ok = home_ >= 0 && scratch_ >= 0;
  if (ok) install_signal_cleanup(folder_, table_name, scratch_);
  if (ok && table) {
    const std::string path = folder_ + "/" + table_name;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ok = out != nullptr && std::fwrite(table->data(), 1, table->size(), out) == table->size();
    if (out != nullptr) ok = std::fclose(out) == 0 && ok;
  }
  if (ok) ok = ::fchdir(scratch_) == 0;
  if (!ok) {
    error =
        "cannot prepare the scratch folder " + excerpt(folder_, 200) + ": " + std::strerror(errno);
    leave();
  }
  return ok;
}

std::optional<std::string> ReplayScratch::table() const {
  if (folder_.empty()) return std::nullopt;
  return file_bytes(folder_ + "/" + table_name_);
}

void ReplayScratch::leave() {
  if (folder_.empty()) return;
  if (home_ >= 0 && ::fchdir(home_) != 0) {
    std::fprintf(stderr, "orvane: cannot go back to the folder the replay started in: %s\n",
                 std::strerror(errno));
  }
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
  remove_signal_cleanup();
  for (int* fd : {&home_, &scratch_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
  folder_.clear();
}

ReplayScratch::AtHome::AtHome(const ReplayScratch& scratch) : scratch_(scratch) {
  if (scratch_.home_ >= 0 && ::fchdir(scratch_.home_) != 0) return;
}

ReplayScratch::AtHome::~AtHome() {
  if (scratch_.scratch_ >= 0 && ::fchdir(scratch_.scratch_) != 0) return;
}

}  // namespace orvane
