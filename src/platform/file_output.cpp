#include "platform/file_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/ending.h"
#include "platform/platform.h"
#include "platform/system_files.h"

namespace orvane {

namespace {

// A save is written here first, beside the file it replaces.
constexpr std::string_view kTempSuffix = ".new";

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

}  // namespace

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

void write_output(Platform& pc, std::string_view bytes) {
  OpenFile& f = pc.file;
  if (f.handle == nullptr) begin_appending(pc);
  if (std::fwrite(bytes.data(), 1, bytes.size(), f.handle) != bytes.size()) {
    write_failure(pc, errno, "writing");
  }
}

void commit_output(Platform& pc) {
  // Its bytes go to the disk first, then replace the old file in one step.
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

void abandon_output(OpenFile& f) {
  if (f.handle != nullptr) std::fclose(f.handle);
  if (!f.temp_path.empty()) ::unlink(f.temp_path.c_str());
  f.handle = nullptr;
  f.temp_path.clear();
}

}  // namespace orvane
