#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/display.h"
#include "platform/fixed_width.h"
#include "platform/number_text.h"
#include "platform/platform.h"

namespace orvane {

namespace {

constexpr char kCtrlZ = 0x1A;
// A save is written here first, beside the file it replaces.
constexpr std::string_view kTempSuffix = ".new";

// ---- Failures ------------------------------------------------------------------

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

[[noreturn]] void open_failure(Platform& pc, int error, std::string_view doing) {
  platform_failure(pc, open_failure_text(error), system_cause(error, doing));
}

[[noreturn]] void write_failure(Platform& pc, int error, std::string_view doing) {
  platform_failure(pc, write_failure_text(error), system_cause(error, doing));
}

// The program ends: an input file is let go, and a save still in progress is
// abandoned, so the file it was to replace stays as it was.
void settle_files(OpenFile& f) {
  if (f.handle != nullptr) std::fclose(f.handle);
  if (!f.temp_path.empty()) ::unlink(f.temp_path.c_str());
  f.handle = nullptr;
  f.temp_path.clear();
  f.mode = OpenFile::Mode::none;
  f.data.clear();
  f.position = 0;
}

OpenFile& file_for_reading(Platform& pc) {
  OpenFile& f = pc.file;
  if (f.mode == OpenFile::Mode::none) platform_failure(pc, "Bad file number", "no file is open");
  if (f.mode != OpenFile::Mode::input) {
    platform_failure(pc, "Bad file mode", "the file is open for writing");
  }
  return f;
}

OpenFile& file_for_writing(Platform& pc) {
  OpenFile& f = pc.file;
  if (f.mode == OpenFile::Mode::none) platform_failure(pc, "Bad file number", "no file is open");
  if (f.mode == OpenFile::Mode::input) {
    platform_failure(pc, "Bad file mode", "the file is open for reading");
  }
  return f;
}

// The device's last duties, then the exit; should a device return, the
// program ends all the same.
[[noreturn]] void finish(Platform& pc, int status) {
  pc.device.finish(status);
  std::fflush(nullptr);
  std::_Exit(status);
}

// ---- Opening ---------------------------------------------------------------------

// A save through a symbolic link replaces the file it points to, not the link.
std::string target_of(const std::string& name) {
  std::error_code ec;
  if (std::filesystem::is_symlink(name, ec)) {
    const std::filesystem::path real = std::filesystem::canonical(name, ec);
    if (!ec) return real.string();
  }
  return name;
}

std::string directory_of(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  return parent.empty() ? "." : parent.string();
}

// The rename of a save, or a newly created file, lasts only once the directory
// holding it is on the disk.
void sync_directory(Platform& pc, const std::string& path) {
  const int dir = ::open(directory_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  const int result = ::fsync(dir);
  const int error = errno;
  ::close(dir);
  // Some file systems cannot sync a directory at all; that is no failure.
  if (result != 0 && error != EINVAL) write_failure(pc, error, "syncing the directory");
}

// Opens an existing file for writing without changing it, to learn that it may
// be written. Returns its permissions, or -1 when it does not exist.
int writable_target(Platform& pc, const std::string& target) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return -1;
    open_failure(pc, errno, "");
  }
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  if (!regular) platform_failure(pc, "Path/File access error", "not an ordinary file");
  return static_cast<int>(st.st_mode & 07777);
}

// The temporary of a save, fresh: a stale one left by a program that was
// stopped before its save was done is replaced.
void create_temp(Platform& pc, int permissions) {
  OpenFile& f = pc.file;
  const std::string temp = f.target + std::string(kTempSuffix);
  if (::unlink(temp.c_str()) != 0 && errno != ENOENT) {
    open_failure(pc, errno, "removing the old " + temp);
  }
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) open_failure(pc, errno, "creating " + temp);
  f.temp_path = temp;
  if (permissions >= 0) ::fchmod(fd, static_cast<mode_t>(permissions));
  f.handle = ::fdopen(fd, "wb");
  if (f.handle == nullptr) {
    const int error = errno;
    ::close(fd);
    open_failure(pc, error, "creating " + temp);
  }
}

// Every byte of an open file; the descriptor is closed.
std::string read_all(Platform& pc, int fd) {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      platform_failure(pc, "Device I/O error", system_cause(error, "reading"));
    }
    bytes.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return bytes;
}

void open_input(Platform& pc) {
  OpenFile& f = pc.file;
  const int fd = ::open(f.name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) open_failure(pc, errno, "");
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    platform_failure(pc, "Path/File access error", "not an ordinary file");
  }
  f.data = read_all(pc, fd);
  f.data.resize(file_data(f.data).size());
  f.position = 0;
  f.mode = OpenFile::Mode::input;
}

void open_output(Platform& pc) {
  OpenFile& f = pc.file;
  f.target = target_of(f.name);
  // A write-protected score file refuses the save, as it would on the PC.
  const int permissions = writable_target(pc, f.target);
  create_temp(pc, permissions);
  f.mode = OpenFile::Mode::output;
}

void open_append(Platform& pc) {
  OpenFile& f = pc.file;
  f.target = target_of(f.name);
  int fd = ::open(f.target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  const bool created = fd >= 0;
  if (fd < 0 && errno == EEXIST) fd = ::open(f.target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) open_failure(pc, errno, "");
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  if (!regular) platform_failure(pc, "Path/File access error", "not an ordinary file");
  if (created) sync_directory(pc, f.target);
  // A stale temporary of an interrupted save goes now. The existing file
  // itself is left alone until a record is written: the game's append only
  // makes sure the file exists, and must not rewrite it for that.
  ::unlink((f.target + std::string(kTempSuffix)).c_str());
  f.mode = OpenFile::Mode::append;
}

// The first record appended: the temporary starts as a copy of the file.
void begin_appending(Platform& pc) {
  OpenFile& f = pc.file;
  const int fd = ::open(f.target.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) open_failure(pc, errno, "reading the file to append to");
  struct stat st {};
  ::fstat(fd, &st);
  const std::string old = read_all(pc, fd);
  create_temp(pc, static_cast<int>(st.st_mode & 07777));
  if (std::fwrite(old.data(), 1, old.size(), f.handle) != old.size()) {
    write_failure(pc, errno, "writing");
  }
}

// The save is complete: its bytes go to the disk, then replace the old file
// in one step.
void commit(Platform& pc) {
  OpenFile& f = pc.file;
  if (std::fflush(f.handle) != 0) write_failure(pc, errno, "writing");
  if (::fsync(::fileno(f.handle)) != 0 && errno != EINVAL) write_failure(pc, errno, "syncing");
  std::FILE* handle = f.handle;
  f.handle = nullptr;
  if (std::fclose(handle) != 0) write_failure(pc, errno, "closing");
  if (std::rename(f.temp_path.c_str(), f.target.c_str()) != 0) {
    write_failure(pc, errno, "replacing the file with " + f.temp_path);
  }
  f.temp_path.clear();
  sync_directory(pc, f.target);
}

// ---- Reading ---------------------------------------------------------------------

void skip_blanks(FieldReader& r) {
  while (r.position < r.data.size() && r.data[r.position] == ' ') ++r.position;
}

// A line ends with CR LF; a lone LF (a file edited on today's machines) or a
// lone CR ends it as well.
constexpr const char* kNameEnds = ",\r\n";
constexpr const char* kNumberEnds = " ,\r\n";

// After a field: its blanks, then one comma or one line end.
void end_field(FieldReader& r) {
  skip_blanks(r);
  if (r.position >= r.data.size()) return;
  const char c = r.data[r.position];
  if (c == ',' || c == '\n') {
    ++r.position;
  } else if (c == '\r') {
    ++r.position;
    if (r.position < r.data.size() && r.data[r.position] == '\n') ++r.position;
  }
}

// The start of a field: blanks skipped, and the data must not end here.
ReadFailure start_field(FieldReader& r) {
  skip_blanks(r);
  if (r.position >= r.data.size()) {
    return {"Input past end of file", "the data ends before the next field"};
  }
  return {};
}

ReadFailure number_field(FieldReader& r, std::string& text) {
  ReadFailure failure = start_field(r);
  if (failure.failed()) return failure;
  size_t stop = r.data.find_first_of(kNumberEnds, r.position);
  if (stop == std::string_view::npos) stop = r.data.size();
  text = r.data.substr(r.position, stop - r.position);
  r.position = stop;
  end_field(r);
  return {};
}

// A read of the open input file moves it on; a failed one ends the program.
void settle_read(Platform& pc, const FieldReader& reader, const ReadFailure& failure) {
  pc.file.position = reader.position;
  if (failure.failed()) platform_failure(pc, failure.text, failure.cause);
}

}  // namespace

std::string_view file_data(std::string_view bytes) {
  // Some editors end a text file with Ctrl-Z: the data ends there.
  return bytes.substr(0, bytes.find(kCtrlZ));
}

ReadFailure read_text_field(FieldReader& r, std::string& text, int width) {
  ReadFailure failure = start_field(r);
  if (failure.failed()) return failure;
  std::string value;
  if (r.data[r.position] == '"') {
    // A quoted name holds everything up to the next quote, commas and line
    // ends included.
    const size_t open = r.position + 1;
    size_t close = r.data.find('"', open);
    if (close == std::string_view::npos) close = r.data.size();
    value = r.data.substr(open, close - open);
    r.position = close < r.data.size() ? close + 1 : close;
  } else {
    size_t stop = r.data.find_first_of(kNameEnds, r.position);
    if (stop == std::string_view::npos) stop = r.data.size();
    value = r.data.substr(r.position, stop - r.position);
    r.position = stop;
    value.erase(value.find_last_not_of(' ') + 1);
  }
  end_field(r);
  text = fixed_width(value, width);
  return {};
}

ReadFailure read_integer_field(FieldReader& r, int16_t& integer) {
  std::string text;
  ReadFailure failure = number_field(r, text);
  if (failure.failed()) return failure;
  const std::optional<int16_t> value = count_value(text);
  if (!value) return {"Overflow", "the count \"" + text + "\" lies outside -32768 to 32767"};
  integer = *value;
  return {};
}

ReadFailure read_real_field(FieldReader& r, float& real) {
  std::string text;
  ReadFailure failure = number_field(r, text);
  if (failure.failed()) return failure;
  const float value = real_value(text);
  if (std::isinf(value)) {
    return {"Overflow", "the number \"" + text + "\" lies beyond a 32-bit real"};
  }
  real = value;
  return {};
}

std::string record_line(std::initializer_list<RecordField> fields) {
  std::string line;
  for (const RecordField& field : fields) {
    if (!line.empty()) line += ',';
    switch (field.kind) {
      case RecordField::Kind::text:
        line += '"';
        line += field.text;
        line += '"';
        break;
      case RecordField::Kind::integer:
        line += integer_text(field.integer);
        break;
      case RecordField::Kind::real:
        line += real_text(field.real);
        break;
    }
  }
  line += "\r\n";
  return line;
}

void open_file(Platform& pc, std::string_view name, FileMode mode) {
  if (pc.file.mode != OpenFile::Mode::none) {
    platform_failure(pc, "File already open", "only one file can be open at a time");
  }
  pc.file = OpenFile{};
  pc.file.name = name;
  switch (mode) {
    case FileMode::input:
      open_input(pc);
      break;
    case FileMode::output:
      open_output(pc);
      break;
    case FileMode::append:
      open_append(pc);
      break;
  }
}

void close_file(Platform& pc) {
  OpenFile& f = pc.file;
  if ((f.mode == OpenFile::Mode::output || f.mode == OpenFile::Mode::append) &&
      f.handle != nullptr) {
    commit(pc);
  }
  pc.file = OpenFile{};
}

Flag at_end_of_file(Platform& pc) {
  const OpenFile& f = file_for_reading(pc);
  return to_flag(f.position >= f.data.size());
}

void read_field(Platform& pc, std::string& text, int width) {
  FieldReader reader{file_for_reading(pc).data, pc.file.position};
  settle_read(pc, reader, read_text_field(reader, text, width));
}

void read_field(Platform& pc, int16_t& integer) {
  FieldReader reader{file_for_reading(pc).data, pc.file.position};
  settle_read(pc, reader, read_integer_field(reader, integer));
}

void read_field(Platform& pc, float& real) {
  FieldReader reader{file_for_reading(pc).data, pc.file.position};
  settle_read(pc, reader, read_real_field(reader, real));
}

void write_record(Platform& pc, std::initializer_list<RecordField> fields) {
  OpenFile& f = file_for_writing(pc);
  const std::string line = record_line(fields);
  if (f.handle == nullptr) begin_appending(pc);
  if (std::fwrite(line.data(), 1, line.size(), f.handle) != line.size()) {
    write_failure(pc, errno, "writing");
  }
}

void end_program(Platform& pc) {
  close_file(pc);
  finish(pc, 0);
}

void platform_failure(Platform& pc, std::string_view text, std::string_view cause) {
  std::string detail = pc.file.name;
  if (!detail.empty() && !cause.empty()) detail += ": ";
  detail += cause;
  if (pc.screen.cursor_column > 1) print_text(pc, "", EndLine::yes);
  print_text(pc, text, EndLine::yes);
  if (!detail.empty()) print_text(pc, detail, EndLine::yes);
  std::fprintf(stderr, "orvane: %.*s", static_cast<int>(text.size()), text.data());
  if (!detail.empty()) std::fprintf(stderr, " (%s)", detail.c_str());
  std::fputc('\n', stderr);
  settle_files(pc.file);
  finish(pc, 1);
}

void stop_program(Platform& pc, int status) {
  settle_files(pc.file);
  finish(pc, status);
}

}  // namespace orvane
