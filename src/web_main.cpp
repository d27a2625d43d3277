// orvane on a web page: the game with the browser as its PC. The page
// (web/index.html) starts it once the WebAssembly is loaded; it runs until
// the closing pages are turned, and the page then offers another game.

#include "flow/program.h"
#include "platform/devices/page/browser_device.h"
#include "platform/pc/ending.h"
#include "platform/platform.h"

int main() {
  orvane::BrowserDevice device;
  orvane::Platform pc(device);
  orvane::run_to_the_end(pc, orvane::run_program);
}
