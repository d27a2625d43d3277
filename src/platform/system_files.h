#pragma once
// The machine's file calls as the game's files meet them: a call that fails
// stops the program with the PC's text for it ("File not found", "Disk
// full", ...), and a whole file is read in one place, for loading and for
// appending.

#include <string>
#include <string_view>

namespace orvane {

struct Platform;

// Opening or creating failed with this errno, while `doing` (may be empty).
[[noreturn]] void open_failure(Platform& pc, int error, std::string_view doing);
// Writing, syncing, closing or renaming failed with this errno.
[[noreturn]] void write_failure(Platform& pc, int error, std::string_view doing);

// Every byte of an open file; the descriptor is closed.
std::string read_all(Platform& pc, int fd);

}  // namespace orvane
