#include "platform/pc/system_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#if !defined(__EMSCRIPTEN__)
#include <sys/xattr.h>
#endif
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/pc/ending.h"
#include "platform/platform.h"

namespace orvane {

namespace {

// Links followed from one name, at most.
constexpr int max_links = 16;

// A lock beside the table is held for one save's moment; one this old was
// left by a game that stopped, on whatever machine it ran.
constexpr time_t stale_lock_seconds = 600;

std::string_view open_failure_text(int error) {
  switch (error) {
    case ENOENT:
      return "File not found";
    case EACCES:
    case EPERM:
    case EROFS:
      return "Permission denied";
    case ENOSPC:
    case EDQUOT:
      return "Disk full";
    default:
      return "Path/File access error";
  }
}

std::string_view write_failure_text(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return "Disk full";
    default:
      return "Device I/O error";
  }
}

}  // namespace

std::string system_cause(int error, std::string_view doing) {
  std::string cause = std::strerror(error);
  if (!doing.empty()) cause += " (" + std::string(doing) + ")";
  return cause;
}

void open_failure(Platform& pc, int error, std::string_view doing) {
  platform_failure(pc, open_failure_text(error), system_cause(error, doing));
}

void write_failure(Platform& pc, int error, std::string_view doing) {
  platform_failure(pc, write_failure_text(error), system_cause(error, doing));
}

void not_a_file(Platform& pc) {
  platform_failure(pc, "Path/File access error", "not an ordinary file");
}

void close_descriptor(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

std::string directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_name_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string followed_target(Platform& pc, const std::string& name) {
  std::string path = name;
  for (int links = 0;; ++links) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    if (st.st_uid != ::geteuid() && st.st_uid != 0) {
      platform_failure(pc, "Path/File access error",
                       path == name
                           ? "a link that another user made; it is not followed"
                           : path + " is a link that another user made; it is not followed");
    }
    if (links == max_links) open_failure(pc, ELOOP, "");
    char to[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), to, sizeof to);
    if (length < 0 || static_cast<size_t>(length) >= sizeof to) open_failure(pc, errno, "");
    std::string next(to, static_cast<size_t>(length));
    if (next.empty() || next[0] != '/') next = directory_of(path) + "/" + next;
    path = std::move(next);
  }
}

void sync_directory(Platform& pc, const std::string& path) {
  const int dir = ::open(directory_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  const int result = ::fsync(dir);
  const int error = errno;
  ::close(dir);
  // Some file systems cannot sync a directory at all; that is no failure.
  if (result != 0 && error != EINVAL) write_failure(pc, error, "syncing the directory");
}

int open_existing(const std::string& path, int access) {
  constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = ::open(path.c_str(), access | flags);
  if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_WRONLY | flags);
  return fd;
}

bool is_regular(int fd, struct stat& st) {
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

bool still_named(int fd, const std::string& path) {
  struct stat held {};
  struct stat named {};
  return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

bool try_lock(int fd, const std::string& path) {
  return ::flock(fd, LOCK_EX | LOCK_NB) == 0 && still_named(fd, path);
}

}  // namespace orvane

namespace orvane {

LockTry try_file_lock(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return LockTry::held;
  return errno == EWOULDBLOCK || errno == EINTR ? LockTry::busy : LockTry::unsupported;
}

LockTry try_byte_lock(int fd, short type) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &range) == 0) return LockTry::held;
  return errno == EAGAIN || errno == EACCES || errno == EINTR ? LockTry::busy
                                                              : LockTry::unsupported;
}

void release_byte_lock(int fd) {
  struct flock range {};
  range.l_type = F_UNLCK;
  range.l_whence = SEEK_SET;
  (void)::fcntl(fd, F_OFD_SETLK, &range);
}

namespace {

std::string machine_name() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "?";
  return name;
}

// What a lock beside the table says of its holder: "process machine".
std::string holder_text() {
  return std::to_string(::getpid()) + " " + machine_name() + "\n";
}

// The lock at `path` is stale: its holder has ended here, or it is too old to
// be a save's. It goes, unless another game has put a new one in its place
// meanwhile. True when there is none now.
bool remove_if_stale(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  struct stat held {};
  char text[300] = {};
  const bool read_it = ::fstat(fd, &held) == 0 && ::read(fd, text, sizeof text - 1) >= 0;
  ::close(fd);
  if (!read_it) return false;
  long pid = 0;
  char machine[256] = {};
  const bool named = std::sscanf(text, "%ld %255s", &pid, machine) == 2 && pid > 0;
  const bool ended_here = named && machine_name() == machine &&
                          ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
  const bool too_old = ::time(nullptr) - held.st_mtime > stale_lock_seconds;
  if (!ended_here && !too_old) return false;
  struct stat named_now {};
  if (::lstat(path.c_str(), &named_now) != 0) return errno == ENOENT;
  if (named_now.st_dev != held.st_dev || named_now.st_ino != held.st_ino) return false;
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

}  // namespace

LockTry try_lock_beside(const std::string& lock_path, int& fd) {
  for (int tries = 0; tries < 2; ++tries) {
    fd = ::open(lock_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
      const std::string holder = holder_text();
      (void)!::write(fd, holder.data(), holder.size());
      return LockTry::held;
    }
    if (errno != EEXIST) return LockTry::unsupported;
    if (!remove_if_stale(lock_path)) return LockTry::busy;
  }
  return LockTry::busy;
}

void remove_lock_beside(const std::string& lock_path, int& fd) {
  if (fd < 0) return;
  if (still_named(fd, lock_path)) ::unlink(lock_path.c_str());
  close_descriptor(fd);
}

#if defined(__EMSCRIPTEN__)

// The page keeps its table in the browser's storage, whose files carry no
// extended attributes.
int copy_attributes(int, int) {
  return 0;
}

#else

namespace {

// The names of a file's extended attributes; none where the file system
// keeps none. False when they cannot be listed.
bool attribute_names(int fd, std::vector<std::string>& names) {
  names.clear();
  std::string list;
  for (;;) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) return errno == ENOTSUP;
    list.resize(static_cast<size_t>(size));
    const ssize_t got = ::flistxattr(fd, list.data(), list.size());
    if (got >= 0) {
      list.resize(static_cast<size_t>(got));
      break;
    }
    if (errno != ERANGE) return false;  // it grew meanwhile: again
  }
  for (size_t at = 0; at < list.size();) {
    const size_t end = list.find('\0', at);
    const size_t stop = end == std::string::npos ? list.size() : end;
    if (stop > at) names.push_back(list.substr(at, stop - at));
    at = stop + 1;
  }
  return true;
}

bool attribute_value(int fd, const std::string& name, std::string& value) {
  for (;;) {
    const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
    if (size < 0) return false;
    value.resize(static_cast<size_t>(size));
    const ssize_t got = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;
  }
}

}  // namespace

int copy_attributes(int from, int to) {
  std::vector<std::string> wanted;
  std::vector<std::string> present;
  if (!attribute_names(from, wanted) || !attribute_names(to, present)) return errno;
  // What the new file got of its own (an access list the folder hands to
  // every new file) and the old one had not.
  for (const std::string& name : present) {
    if (std::find(wanted.begin(), wanted.end(), name) != wanted.end()) continue;
    if (::fremovexattr(to, name.c_str()) != 0 && errno != ENODATA) return errno;
  }
  std::string value;
  std::string there;
  for (const std::string& name : wanted) {
    // One that went meanwhile is no longer the file's.
    if (!attribute_value(from, name, value)) {
      if (errno == ENODATA) continue;
      return errno;
    }
    if (attribute_value(to, name, there) && there == value) continue;
    if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) return errno;
  }
  return 0;
}

#endif

}  // namespace orvane
