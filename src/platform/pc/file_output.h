#pragma once
// The crash-safe output of the open file: a save is written to a temporary
// file of its own name beside its target and renamed over it once complete,
// with the target's owner, group and mode, so a program stopped at any moment
// leaves either the old file or the new one, whole. Where no temporary can
// take the target's place (a directory the player may not write, another
// user's file), the save is written over the target in one step.

#include <string_view>

namespace orvane {

struct Platform;
struct OpenFile;

// Opens pc.file (its name set) for output: created or emptied, once saved.
void open_output(Platform& pc);
// Opens pc.file (its name set) for appending: created when missing. The
// stale temporaries of the player's interrupted saves go, unless another game
// holds the file.
void open_append(Platform& pc);
// Bytes at the end of what the open output will hold.
void write_output(Platform& pc, std::string_view bytes);
// The save is complete: the temporary replaces the target, or the target is
// written in place.
void commit_output(Platform& pc);
// The save is given up: the temporary goes, the target stays as it was.
void abandon_output(OpenFile& f);
// A save written in place holds off every load of the file (a byte lock on
// all of it, waited for through the device) until the file is closed.
void hold_bytes_for_writing(Platform& pc, int fd);

}  // namespace orvane
