// orvane: the game. No command line, no configuration: it opens a window, and
// where no display can be opened it runs on the terminal, whose adapter has
// no graphics mode, so the game shows its no-graphics message there.

#include <memory>

#include "flow/program.h"
#include "platform/platform.h"
#include "platform/terminal_device.h"
#ifdef ORVANE_WINDOW
#include "platform/window/window_device.h"
#endif

int main() {
  std::unique_ptr<orvane::Device> device;
#ifdef ORVANE_WINDOW
  device = orvane::open_window_device();
#endif
  if (!device) device = std::make_unique<orvane::TerminalDevice>();
  orvane::Platform pc(*device);
  orvane::run_program(pc);
}
