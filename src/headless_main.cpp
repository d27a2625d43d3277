// orvane-headless: the game on a simulated PC, for tests and recordings. A key
// script plays the player; the session's trace, last picture and text grid go
// to files. No wall-clock time, no randomness from the machine: the same
// arguments and script give the same session, byte for byte.
//
// Exit status: 0 the game ended; 1 a platform failure; 2 bad arguments; 3 the
// script ran out while the game waited for a key; 4 the time limit was reached.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "flow/program.h"
#include "platform/number_text.h"
#include "platform/platform.h"
#include "platform/sim_device.h"

namespace {

constexpr int kBadArguments = 2;
constexpr const char* kUsage =
    "usage: orvane-headless [--adapter 9|2|1|0] [--clock SECONDS] [--keys FILE] [--trace FILE] "
    "[--screen FILE.png] [--text FILE] [--limit SECONDS]\n";

int bad_arguments(const std::string& why) {
  std::fprintf(stderr, "orvane-headless: %s\n%s", why.c_str(), kUsage);
  return kBadArguments;
}

}  // namespace

int main(int argc, char** argv) {
  orvane::SimOptions options;
  std::string keys_path, trace_path;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    constexpr std::string_view kOptions[] = {"--adapter", "--clock", "--keys", "--trace",
                                             "--screen",  "--text",  "--limit"};
    if (std::find(std::begin(kOptions), std::end(kOptions), option) == std::end(kOptions)) {
      return bad_arguments("unknown option: " + std::string(option));
    }
    if (i + 1 >= argc) return bad_arguments(std::string(option) + " needs a value");
    const std::string value = argv[++i];
    if (option == "--adapter") {
      if (value != "9" && value != "2" && value != "1" && value != "0") {
        return bad_arguments("no such adapter: " + value);
      }
      options.adapter = static_cast<int16_t>(value[0] - '0');
    } else if (option == "--clock") {
      const std::optional<double> seconds = orvane::decimal_number(value);
      if (!seconds || *seconds < 0 || *seconds >= 86400) {
        return bad_arguments("the clock is seconds of the day, 0 to below 86400: " + value);
      }
      options.clock = *seconds;
    } else if (option == "--limit") {
      const std::optional<double> seconds = orvane::decimal_number(value);
      if (!seconds || *seconds < 0) return bad_arguments("not a time limit in seconds: " + value);
      options.limit = *seconds;
    } else if (option == "--keys") {
      keys_path = value;
    } else if (option == "--trace") {
      trace_path = value;
    } else if (option == "--screen") {
      options.screen_path = value;
    } else {
      options.text_path = value;
    }
  }

  if (!keys_path.empty()) {
    std::ifstream in(keys_path, std::ios::binary);
    if (!in) return bad_arguments("cannot read the key script " + keys_path);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    orvane::ScriptParse parsed = orvane::parse_key_script(text);
    if (!parsed.ok()) return bad_arguments(keys_path + ", " + parsed.error);
    options.script = std::move(parsed.script);
  }

  std::FILE* trace = nullptr;
  if (!trace_path.empty()) {
    trace = std::fopen(trace_path.c_str(), "wb");
    if (trace == nullptr) return bad_arguments("cannot write the trace " + trace_path);
  }

  orvane::SimDevice device(std::move(options));
  orvane::Platform pc(device);
  pc.trace.set_sink(trace);
  orvane::run_program(pc);
}
