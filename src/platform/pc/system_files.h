#pragma once
// The machine's file calls as the game's files meet them: a call that fails
// stops the program with the PC's text for it ("File not found", "Disk
// full", ...); names are followed through the player's own links only; and
// the advisory lock that keeps two games' changes of one file apart.

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace orvane {

struct Platform;

// Opening or creating failed with this errno, while `doing` (may be empty).
[[noreturn]] void open_failure(Platform& pc, int error, std::string_view doing);
// Writing, syncing, closing or renaming failed with this errno.
[[noreturn]] void write_failure(Platform& pc, int error, std::string_view doing);
// The name is there but is no ordinary file (a directory, a device).
[[noreturn]] void not_a_file(Platform& pc);
// The errno's text, with what was being done.
std::string system_cause(int error, std::string_view doing);

void close_descriptor(int& fd);

std::string directory_of(const std::string& path);
std::string base_name_of(const std::string& path);

// Where a name leads: the name itself, or through the links it is, as long as
// each belongs to the player or to the administrator. A link that another
// user made could point the player's save at any file the player may write,
// so it stops the program before anything is touched. A missing name is
// returned as it is, for the open to report.
std::string followed_target(Platform& pc, const std::string& name);

// An existing file opened, not followed should it have become a link, for
// `access` (O_RDONLY or O_RDWR) where it is allowed, else for writing only.
// -1 with errno as open left it.
int open_existing(const std::string& path, int access);
// Whether `fd` is an ordinary file; `st` is filled.
bool is_regular(int fd, struct stat& st);

// The rename of a save, or a newly created file, lasts only once the directory
// holding it is on the disk.
void sync_directory(Platform& pc, const std::string& path);

// Whether the name still names the very file that `fd` holds: a save renamed
// over it puts a new file under the name.
bool still_named(int fd, const std::string& path);
// Takes the exclusive lock on the file `fd` holds, without waiting: true when
// this game holds it and the path still names that file. Where the file
// system keeps no locks, false.
bool try_lock(int fd, const std::string& path);

// One try at a lock, without waiting.
enum class LockTry {
  held,         // this game holds it now
  busy,         // another game holds it
  unsupported,  // the file system keeps no such lock here (errno says why)
};
// The exclusive whole-file lock (flock) of the file `fd` holds.
LockTry try_file_lock(int fd);
// A read (F_RDLCK) or write (F_WRLCK) lock on every byte of the file, of the
// open file itself (not of the process, and apart from the whole-file lock):
// what keeps a load from reading a save written in place half way.
LockTry try_byte_lock(int fd, short type);
void release_byte_lock(int fd);

// Where the file system keeps no locks, a file of their own beside the table
// stands in: made exclusively, holding the game's process and machine; made,
// `fd` is left open on it. One left behind by a game that no longer runs on
// this machine, or older than any save could take, is stale and goes.
LockTry try_lock_beside(const std::string& lock_path, int& fd);
// The lock beside the table goes, if it is still the one `fd` made.
void remove_lock_beside(const std::string& lock_path, int& fd);

// The rights and labels of the file `from` (its extended attributes, the
// access list among them) given to `to`, and nothing else of the kind left on
// it: 0, or why `to` cannot carry them.
int copy_attributes(int from, int to);

}  // namespace orvane
