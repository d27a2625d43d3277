/*
 * Turns errno values from the system's file calls into the PC's short error texts and passes them
 * to platform_failure, together with the system's own wording as the cause. Opening and writing
 * have separate tables, because the same errno can call for a different text in each.
 */
#include "platform/system_files.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/ending.h"

namespace orvane {

namespace {

// ENOSPC while "writing" gives strerror's text followed by " (writing)"; an empty `doing` adds no
// brackets.
std::string system_cause(int error, std::string_view doing) {
  std::string cause = std::strerror(error);
  if (!doing.empty()) cause += " (" + std::string(doing) + ")";
  return cause;
}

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

void open_failure(Platform& pc, int error, std::string_view doing) {
  platform_failure(pc, open_failure_text(error), system_cause(error, doing));
}

void write_failure(Platform& pc, int error, std::string_view doing) {
  platform_failure(pc, write_failure_text(error), system_cause(error, doing));
}

std::string read_all(Platform& pc, int fd) {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      // A signal interrupted the read before any byte came, so it is simply tried again.
      if (errno == EINTR) continue;
      // Saved first, as close may overwrite errno.
      const int error = errno;
      ::close(fd);
      platform_failure(pc, "Device I/O error", system_cause(error, "reading"));
    }
    bytes.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return bytes;
}

}  // namespace orvane
