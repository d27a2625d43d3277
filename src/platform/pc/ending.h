#pragma once
// The end of the program, in one place. However it ends (the game is over, a
// platform failure, the device asks), the open file is settled, the device
// does its last duties, and the process exits with the status. Nothing
// returns to the game's code, and nothing unwinds through it.

#include <string_view>

namespace orvane {

struct Platform;

// The game is over: the open file is closed (a save completes) and the
// program ends with status 0; the screen keeps its last picture.
[[noreturn]] void end_program(Platform& pc);

// A platform failure: stops the program with the system's text ("Input past
// end of file", "Overflow", "File not found", ...), the file's name and the
// cause, on the screen and on standard error, with status 1. An output file
// being written is abandoned, so the previous file stays whole.
[[noreturn]] void platform_failure(Platform& pc, std::string_view text, std::string_view cause);

// The program ends early (the device asked: the runner's script ran out, the
// window was closed): files are settled as in a failure, without a message.
[[noreturn]] void stop_program(Platform& pc, int status);

// Runs the program to its end. The game raises nothing of its own; should
// the machine fail under it in a way that throws (memory running out), that
// too ends as the game's own failure, with its message and status 1, the
// open file settled, never as a crash.
[[noreturn]] void run_to_the_end(Platform& pc, void (*program)(Platform&));

// Everything an end does but the exit: the open file let go (a save being
// written abandoned), the device's last duties. Returns the status the
// process exits with. The ends above use it; tests of an end call it
// directly, with no process to end.
int finish_program(Platform& pc, int status);

}  // namespace orvane
