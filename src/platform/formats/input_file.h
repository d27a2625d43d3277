#pragma once
// What the runner and the replays read from files the player names: a key
// script, a replay. Each is read only from an ordinary file and only up to a
// size no real one comes near, so a directory, a FIFO, a device or a file of
// gigabytes is refused with a message instead of hanging or eating memory.
// Every message quotes names and texts as a short escaped excerpt, so no byte
// of a file reaches the terminal as it is.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// The largest key script or replay read: far beyond any session's.
inline constexpr size_t largest_input_file = 16 * 1024 * 1024;

// A text as a message may show it: printable ASCII as it is, every other byte
// as \xNN, and past `most` bytes cut, with the whole length said.
std::string excerpt(std::string_view text, size_t most = 40);

// The bytes of the ordinary file at `path`, read 64 KiB at a time, at most
// `most` of them; or none, with why in `why` ("cannot read the replay NAME:
// ...", "NAME is a directory, not a replay"). `what` names the file's kind.
std::optional<std::string> read_input_file(const std::string& path, std::string_view what,
                                           std::string& why, size_t most = largest_input_file);

}  // namespace orvane
