#include "platform/pc/file_output.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/pc/ending.h"
#include "platform/pc/files.h"
#include "platform/pc/record_reading.h"
#include "platform/pc/system_files.h"
#include "platform/platform.h"

namespace orvane {

namespace {

using reading::ctrl_z;
using reading::read_window;

// A save's temporary is the target's name, six random letters or digits and
// this ending ("ORVSA$4.DAT.k3Jd9Q.new"): a name no player gives a file, made
// exclusively, so nothing that lies beside the table is ever taken for it.
constexpr std::string_view temp_suffix = ".new";
constexpr size_t temp_random_length = 6;

// The stale temporaries of the player's own interrupted saves beside the
// target go; the caller holds the lock, so none of them is a save going on.
void remove_stale_temporaries(const std::string& target) {
  const std::string base = base_name_of(target);
  DIR* dir = ::opendir(directory_of(target).c_str());
  if (dir == nullptr) return;
  const int dir_fd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    if (!is_save_temporary(entry->d_name, base)) continue;
    struct stat st {};
    if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        st.st_uid == ::geteuid()) {
      ::unlinkat(dir_fd, entry->d_name, 0);
    }
  }
  ::closedir(dir);
}

// A file size limit makes a write fail (a full disk to the game) instead of
// ending the program with a signal.
void ignore_file_size_signal() {
  ::signal(SIGXFSZ, SIG_IGN);
}

// The temporary of a save, beside its target, with the target's owner, group,
// mode and extended attributes (its access list among them: a table shared
// with other players stays theirs to write). Returns 0, or why no temporary
// can take the target's place: then the save is made in place. Other
// failures (a full disk) stop the program.
int make_temp(Platform& pc, int old_fd, const struct stat* old) {
  OpenFile& f = pc.file;
  std::string path =
      f.target + "." + std::string(temp_random_length, 'X') + std::string(temp_suffix);
  const int fd = ::mkostemps(path.data(), static_cast<int>(temp_suffix.size()), O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    if (error == EACCES || error == EPERM) return error;
    open_failure(pc, error, "creating a temporary beside " + f.target);
  }
  f.temp_fd = fd;
  f.temp_path = path;
  int refused = 0;
  if (old != nullptr) {
    struct stat made {};
    ::fstat(fd, &made);
    // A file linked under other names too must stay the one file they share.
    if (old->st_nlink > 1) refused = EMLINK;
    if (refused == 0 && (made.st_uid != old->st_uid || made.st_gid != old->st_gid) &&
        ::fchown(fd, old->st_uid, old->st_gid) != 0) {
      refused = errno;  // another user's file, or a group the player is not in
    }
    if (refused == 0 && ::fchmod(fd, old->st_mode & 07777) != 0) refused = errno;
    // After the mode: an access list's mask is the mode's group bits.
    if (refused == 0) refused = copy_attributes(old_fd, fd);
  } else {
    // A new file gets the mode any new file of the player's would.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
  }
  if (refused != 0) {
    close_descriptor(f.temp_fd);
    ::unlink(f.temp_path.c_str());
    f.temp_path.clear();
  }
  return refused;
}

}  // namespace

// A save of the target: it must be writable, as a write-protected score file
// refuses the save as it would on the PC; the temporary is made at once, so a
// save that cannot be made fails before any record is written.
void open_output(Platform& pc) {
  OpenFile& f = pc.file;
  ignore_file_size_signal();
  f.target = followed_target(pc, f.name);
  f.fd = open_existing(f.target, O_RDWR);
  if (f.fd < 0 && errno != ENOENT) open_failure(pc, errno, "");
  struct stat st {};
  if (f.fd >= 0 && !is_regular(f.fd, st)) not_a_file(pc);
  const int refused = make_temp(pc, f.fd, f.fd >= 0 ? &st : nullptr);
  if (refused != 0 && f.fd < 0) open_failure(pc, refused, "creating " + f.target);
  f.in_place = refused != 0;
  f.mode = OpenFile::Mode::output;
}

void open_append(Platform& pc) {
  OpenFile& f = pc.file;
  ignore_file_size_signal();
  f.target = followed_target(pc, f.name);
  constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  f.fd = ::open(f.target.c_str(), O_RDWR | O_CREAT | O_EXCL | flags, 0666);
  const bool created = f.fd >= 0;
  if (f.fd < 0 && errno == EEXIST) f.fd = open_existing(f.target, O_RDWR);
  if (f.fd < 0) open_failure(pc, errno, "");
  struct stat st {};
  if (!is_regular(f.fd, st)) not_a_file(pc);
  if (created) sync_directory(pc, f.target);
  // Stale temporaries of the player's interrupted saves go now, unless
  // another game holds the file: then one of them may be its save going on.
  // Where the file system keeps no locks, the lock file beside the table
  // tells the same.
  if (try_lock(f.fd, f.target)) {
    remove_stale_temporaries(f.target);
    ::flock(f.fd, LOCK_UN);
  } else if (try_file_lock(f.fd) == LockTry::unsupported) {
    const std::string beside = f.target + std::string(lock_beside_suffix);
    int lock_fd = -1;
    if (try_lock_beside(beside, lock_fd) == LockTry::held) {
      remove_stale_temporaries(f.target);
      remove_lock_beside(beside, lock_fd);
    }
  }
  f.mode = OpenFile::Mode::append;
}

namespace {

void write_all(Platform& pc, int fd, std::string_view bytes, std::string_view doing) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) write_failure(pc, put < 0 ? errno : ENOSPC, doing);
    bytes.remove_prefix(static_cast<size_t>(put));
  }
}

// Writes at `offset`; false with errno set when not every byte went.
bool write_at(int fd, std::string_view bytes, off_t offset) {
  while (!bytes.empty()) {
    const ssize_t put = ::pwrite(fd, bytes.data(), bytes.size(), offset);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      if (put == 0) errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(put));
    offset += put;
  }
  return true;
}

void sync_file(Platform& pc, int fd) {
  if (::fsync(fd) != 0 && errno != EINVAL) write_failure(pc, errno, "syncing");
}

// The save through its temporary: an append's old bytes first, then the
// records, all on the disk before the temporary replaces the old file in one
// step.
void commit_by_rename(Platform& pc) {
  OpenFile& f = pc.file;
  if (f.mode == OpenFile::Mode::append) {
    char buffer[read_window];
    for (;;) {
      const ssize_t got = ::read(f.fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) platform_failure(pc, "Device I/O error", system_cause(errno, "reading"));
      if (got == 0) break;
      write_all(pc, f.temp_fd, std::string_view(buffer, static_cast<size_t>(got)), "writing");
    }
  }
  write_all(pc, f.temp_fd, f.pending, "writing");
  sync_file(pc, f.temp_fd);
  const int fd = f.temp_fd;
  f.temp_fd = -1;
  if (::close(fd) != 0) write_failure(pc, errno, "closing");
  if (::rename(f.temp_path.c_str(), f.target.c_str()) != 0) {
    write_failure(pc, errno, "replacing the file with " + f.temp_path);
  }
  f.temp_path.clear();
  sync_directory(pc, f.target);
}

// The save where no temporary can take the target's place (a directory the
// player may not write, a file of another user's that the player may): the
// records are written over the old ones in one write, followed by a Ctrl-Z
// where they are shorter, then the file is cut after them. Killed between the
// two steps, the file holds the new table with the old bytes' end after a
// Ctrl-Z, which ends the data: the new table all the same. A write that fails
// (a full disk) puts the old bytes back.
void commit_in_place(Platform& pc) {
  OpenFile& f = pc.file;
  // No game loads the table while it is half written; the lock goes with the
  // file's closing.
  hold_bytes_for_writing(pc, f.fd);
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) write_failure(pc, errno, "writing in place");
  const auto old_size = static_cast<uint64_t>(st.st_size);
  if (f.mode == OpenFile::Mode::append) {
    if (!write_at(f.fd, f.pending, static_cast<off_t>(old_size))) {
      const int error = errno;
      (void)::ftruncate(f.fd, static_cast<off_t>(old_size));
      write_failure(pc, error, "writing in place");
    }
    sync_file(pc, f.fd);
    return;
  }
  std::string bytes = f.pending;
  if (bytes.size() < old_size) bytes += ctrl_z;
  std::string old(bytes.size(), '\0');
  const ssize_t kept = ::pread(f.fd, old.data(), old.size(), 0);
  old.resize(kept > 0 ? static_cast<size_t>(kept) : 0);
  if (!write_at(f.fd, bytes, 0)) {
    const int error = errno;
    if (write_at(f.fd, old, 0)) (void)::ftruncate(f.fd, static_cast<off_t>(old_size));
    ::fsync(f.fd);
    write_failure(pc, error, "writing in place");
  }
  // The new table is on the disk whole now: where it is shorter than the old
  // one, its Ctrl-Z ends the data, so a cut that fails leaves only the old
  // bytes' end unread after it, and the save stands.
  if (bytes.size() > f.pending.size())
    (void)::ftruncate(f.fd, static_cast<off_t>(f.pending.size()));
  sync_file(pc, f.fd);
}

}  // namespace

// A save is complete: written through its temporary, or in place when the
// target's directory lets the player make none beside it.
void commit_output(Platform& pc) {
  OpenFile& f = pc.file;
  if (f.mode == OpenFile::Mode::append && f.pending.empty()) return;
  if (f.mode == OpenFile::Mode::append) {
    struct stat st {};
    ::fstat(f.fd, &st);
    f.in_place = make_temp(pc, f.fd, &st) != 0;
  }
  if (f.in_place) {
    commit_in_place(pc);
  } else {
    commit_by_rename(pc);
  }
}

bool is_save_temporary(std::string_view file_name, std::string_view target_name) {
  const size_t length = target_name.size() + 1 + temp_random_length + temp_suffix.size();
  if (file_name.size() != length || file_name.substr(0, target_name.size()) != target_name ||
      file_name[target_name.size()] != '.' || !file_name.ends_with(temp_suffix)) {
    return false;
  }
  const std::string_view random = file_name.substr(target_name.size() + 1, temp_random_length);
  return std::all_of(random.begin(), random.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  });
}

void write_output(Platform& pc, std::string_view bytes) {
  pc.file.pending += bytes;
}

void abandon_output(OpenFile& f) {
  close_descriptor(f.temp_fd);
  if (!f.temp_path.empty()) ::unlink(f.temp_path.c_str());
  f.temp_path.clear();
  f.pending.clear();
}

}  // namespace orvane
