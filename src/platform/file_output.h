#pragma once
// The crash-safe output of the open file: a save is written to a temporary
// file beside its target and renamed over it once complete, so a program
// stopped at any moment leaves either the old file or the new one, whole.

#include <string_view>

namespace orvane {

struct Platform;
struct OpenFile;

// Opens pc.file (its name set) for output: created or emptied, once saved.
void open_output(Platform& pc);
// Opens pc.file (its name set) for appending: created when missing.
void open_append(Platform& pc);
// Bytes at the end of what the open output will hold.
void write_output(Platform& pc, std::string_view bytes);
// The save is complete: the temporary replaces the target.
void commit_output(Platform& pc);
// The save is given up: the temporary goes, the target stays as it was.
void abandon_output(OpenFile& f);

}  // namespace orvane
