/*
 * Each ending passes through finish_program, which drops unsaved output and releases the file and
 * its lock before the device shuts down, then through leave, which exits without running
 * destructors. Only end_program commits the open file first.
 */
#include "platform/pc/ending.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>

#include "platform/pc/display.h"
#include "platform/pc/files.h"
#include "platform/platform.h"

namespace orvane {

namespace {

// The trace and the terminal get their last bytes, then the process ends.
[[noreturn]] void leave(int status) {
  // _Exit need not flush stdio buffers, so this must come first.
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace

int finish_program(Platform& pc, int status) {
  settle_open_file(pc);
  return pc.device.shut_down(status, pc.screen);
}

void end_program(Platform& pc) {
  // A failed commit ends in platform_failure with status 1; after success the file is reset,
  // leaving finish_program only the lock to release.
  close_file(pc);
  leave(finish_program(pc, 0));
}

void platform_failure(Platform& pc, std::string_view text, std::string_view cause) {
  // With no file open, the lock's name stands in, as when locking fails. Name "A" and cause "B"
  // give "A: B".
  std::string detail = pc.file.name.empty() ? pc.lock.name : pc.file.name;
  if (!detail.empty() && !cause.empty()) detail += ": ";
  detail += cause;
  if (pc.screen.cursor_column > 1) print_text(pc, "", EndLine::yes);
  print_text(pc, text, EndLine::yes);
  if (!detail.empty()) print_text(pc, detail, EndLine::yes);
  std::fprintf(stderr, "orvane: %.*s", static_cast<int>(text.size()), text.data());
  if (!detail.empty()) std::fprintf(stderr, " (%s)", detail.c_str());
  std::fputc('\n', stderr);
  leave(finish_program(pc, 1));
}

void stop_program(Platform& pc, int status) {
  leave(finish_program(pc, status));
}

void run_to_the_end(Platform& pc, void (*program)(Platform&)) {
  try {
    program(pc);
  } catch (const std::bad_alloc&) {
    platform_failure(pc, "Out of memory", "the machine has no more memory for the game");
  } catch (const std::exception& e) {
    // The library's own words, cut short: they name what failed.
    platform_failure(pc, "Device I/O error", std::string(e.what()).substr(0, 100));
  }
  end_program(pc);
}

}  // namespace orvane
