#pragma once
// The whole program, from start-up to the end.

namespace orvane {
struct Platform;

// Runs the game on this platform; ends through end_program, never returns.
[[noreturn]] void run_program(Platform& pc);
}  // namespace orvane
