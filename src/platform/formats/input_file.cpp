/*
 * Reads a whole named file into memory, or puts a message in `why` that says what prevented it.
 * The file is opened first and then examined through its descriptor, so the kind and size that are
 * checked belong to the very file that is read. Failures after the open fall through to one shared
 * close, and whether `why` is empty then decides the result.
 */
#include "platform/formats/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace orvane {

std::string excerpt(std::string_view text, size_t most) {
  std::string out;
  const std::string_view shown = text.substr(0, most);
  for (const char ch : shown) {
    const auto c = static_cast<unsigned char>(ch);
    // The backslash is escaped too, as \x5C, so a \xNN in the result always stands for one byte of
    // the text.
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += ch;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  // `most` counts bytes of the text, not of the result: 40 unprintable bytes come out as 160
  // characters.
  if (shown.size() < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

std::optional<std::string> read_input_file(const std::string& path, std::string_view what,
                                           std::string& why, size_t most) {
  const std::string shown = excerpt(path, 200);
  const std::string kind(what);
  // Not blocking: a FIFO with no writer is refused below, not waited on.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    why = "cannot read the " + kind + " " + shown + ": " + std::strerror(errno);
    return std::nullopt;
  }
  struct stat st {};
  std::string text;
  if (::fstat(fd, &st) != 0) {
    why = "cannot read the " + kind + " " + shown + ": " + std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    why = shown + (S_ISDIR(st.st_mode) ? " is a directory" : " is not an ordinary file") +
          ", not a " + kind;
  } else if (static_cast<unsigned long long>(st.st_size) > most) {
    why = shown + " is too large for a " + kind + " (" + std::to_string(st.st_size) +
          " bytes; at most " + std::to_string(most) + ")";
  } else {
    text.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        why = "cannot read the " + kind + " " + shown + ": " + std::strerror(errno);
        break;
      }
      if (got == 0) break;
      // A file that grows while it is read is held to the same size.
      if (text.size() + static_cast<size_t>(got) > most) {
        why =
            shown + " is too large for a " + kind + " (at most " + std::to_string(most) + " bytes)";
        break;
      }
      text.append(buffer, static_cast<size_t>(got));
    }
  }
  ::close(fd);
  // `why` must be empty when the caller passes it in: text left there from before would turn a
  // good read into none.
  if (!why.empty()) return std::nullopt;
  return text;
}

}  // namespace orvane
