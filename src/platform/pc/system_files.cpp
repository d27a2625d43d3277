#include "platform/pc/system_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "platform/pc/ending.h"
#include "platform/platform.h"

namespace orvane {

namespace {

// Links followed from one name, at most.
constexpr int max_links = 16;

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
