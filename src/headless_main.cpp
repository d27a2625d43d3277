// orvane-headless: the game on a simulated PC, for tests and recordings. A key
// script plays the player; the session's trace, last picture and text grid go
// to files. No wall-clock time, no randomness from the machine: the same
// arguments and script give the same session, byte for byte.
//
// With --record the session also goes into a replay file; with --replay a
// recorded session (from the runner or the window) is played again, as fast
// as it can, on a copy of its score table.
//
// Exit status: 0 the game ended; 1 a platform failure; 2 bad arguments, or a
// replay that is not whole; 3 the script ran out while the game waited for a
// key; 4 the time limit was reached.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "flow/program.h"
#include "platform/devices/recording_device.h"
#include "platform/devices/replay_device.h"
#include "platform/devices/replay_scratch.h"
#include "platform/devices/sim_device.h"
#include "platform/pc/display_modes.h"
#include "platform/pc/ending.h"
#include "platform/pc/number_text.h"
#include "platform/platform.h"
#include "scores/score_file.h"

#ifndef ORVANE_VERSION
#define ORVANE_VERSION "unknown"
#endif

namespace {

constexpr int bad_arguments_status = 2;
constexpr const char* usage_text =
    "usage: orvane-headless [--adapter 9|2|1|0] [--clock SECONDS] [--keys FILE] [--trace FILE]\n"
    "                       [--screen FILE.png] [--text FILE] [--limit SECONDS] [--record FILE]\n"
    "       orvane-headless --replay FILE [--trace FILE] [--screen FILE.png] [--text FILE]\n"
    "                       [--scores FILE] [--pictures FOLDER]\n";

int bad_arguments(const std::string& why) {
  std::fprintf(stderr, "orvane-headless: %s\n%s", why.c_str(), usage_text);
  return bad_arguments_status;
}

// A key script is a few lines of text; anything far larger is not one.
constexpr off_t largest_script = 16 * 1024 * 1024;
// A message quotes this much of a script's line at most.
constexpr size_t quoted_length = 100;

// A text as a message can show it: printable, every other byte as \xNN, cut
// short where it is long.
std::string printable(std::string_view text) {
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (out.size() >= quoted_length) {
      out += "...";
      break;
    }
    if (c >= 0x20 && c < 0x7F) {
      out += ch;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

// The text of the key script at `path`, or why it cannot be one: it must be a
// readable ordinary file of text.
std::optional<std::string> read_key_script(const std::string& path, std::string& why) {
  const std::string shown = printable(path);
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = "cannot read the key script " + shown + ": " + std::strerror(errno);
    return std::nullopt;
  }
  struct stat st {};
  std::string text;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = shown + (S_ISDIR(st.st_mode) ? " is a directory" : " is not an ordinary file") +
          ", not a key script";
  } else if (st.st_size > largest_script) {
    why = shown + " is too large for a key script";
  } else {
    char buffer[65536];
    for (;;) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        why = "cannot read the key script " + shown + ": " + std::strerror(errno);
        break;
      }
      if (got == 0) break;
      text.append(buffer, static_cast<size_t>(got));
      if (text.size() > static_cast<size_t>(largest_script)) {
        why = shown + " is too large for a key script";
        break;
      }
    }
    if (why.empty() && text.find('\0') != std::string::npos) {
      why = shown + " is not a key script: it holds binary data";
    }
  }
  ::close(fd);
  if (!why.empty()) return std::nullopt;
  return text;
}

// A path as it stands from the folder the runner started in: a replay works
// in a scratch folder of its own.
std::string from_here(const std::string& path) {
  if (path.empty()) return path;
  std::error_code ec;
  const std::filesystem::path whole = std::filesystem::absolute(path, ec);
  return ec ? path : whole.string();
}

}  // namespace

int main(int argc, char** argv) {
  orvane::SimOptions options;
  std::string keys_path, trace_path, record_path, replay_path, scores_path, pictures_path;
  bool simulated_only = false;  // an option that a replay takes from its file
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    constexpr std::string_view known_options[] = {"--adapter", "--clock",  "--keys",    "--trace",
                                                  "--screen",  "--text",   "--limit",   "--record",
                                                  "--replay",  "--scores", "--pictures"};
    if (std::find(std::begin(known_options), std::end(known_options), option) ==
        std::end(known_options)) {
      return bad_arguments("unknown option: " + std::string(option));
    }
    if (i + 1 >= argc) return bad_arguments(std::string(option) + " needs a value");
    const std::string value = argv[++i];
    if (option == "--adapter" || option == "--clock" || option == "--keys" || option == "--limit" ||
        option == "--record") {
      simulated_only = true;
    }
    if (option == "--adapter") {
      const auto best =
          std::find_if(orvane::display_modes.begin(), orvane::display_modes.end(),
                       [&](const orvane::ModeInfo& m) { return value == std::to_string(m.mode); });
      if (best == orvane::display_modes.end()) return bad_arguments("no such adapter: " + value);
      options.adapter = best->mode;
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
    } else if (option == "--text") {
      options.text_path = value;
    } else if (option == "--record") {
      record_path = value;
    } else if (option == "--replay") {
      replay_path = value;
    } else if (option == "--scores") {
      scores_path = value;
    } else {
      pictures_path = value;
    }
  }
  const bool replay = !replay_path.empty();
  if (replay && simulated_only) {
    return bad_arguments(
        "a replay takes its adapter, clock and keys from its file: --replay goes with --trace, "
        "--screen, --text, --scores and --pictures only");
  }
  if (!replay && (!scores_path.empty() || !pictures_path.empty())) {
    return bad_arguments("--scores and --pictures go with --replay");
  }

  if (!keys_path.empty()) {
    std::string why;
    const std::optional<std::string> text = read_key_script(keys_path, why);
    if (!text) return bad_arguments(why);
    orvane::ScriptParse parsed = orvane::parse_key_script(*text);
    if (!parsed.ok()) return bad_arguments(printable(keys_path) + ", " + printable(parsed.error));
    options.script = std::move(parsed.script);
  }

  std::optional<orvane::ReplayLog> replayed;
  if (replay) {
    replayed = orvane::load_replay(replay_path, "orvane-headless", ORVANE_VERSION);
    if (!replayed) return bad_arguments_status;
  }

  std::FILE* record = nullptr;
  if (!record_path.empty()) {
    record = std::fopen(record_path.c_str(), "wb");
    if (record == nullptr) return bad_arguments("cannot write the replay " + record_path);
  }
  std::FILE* trace = nullptr;
  if (!trace_path.empty()) {
    trace = std::fopen(trace_path.c_str(), "wb");
    if (trace == nullptr) return bad_arguments("cannot write the trace " + trace_path);
  }

  orvane::ReplayScratch scratch;
  if (replay) {
    options.screen_path = from_here(options.screen_path);
    options.text_path = from_here(options.text_path);
    scores_path = from_here(scores_path);
    pictures_path = from_here(pictures_path);
    if (!pictures_path.empty() && !std::filesystem::is_directory(pictures_path)) {
      return bad_arguments("no such folder for the pictures: " + pictures_path);
    }
  }
  orvane::SimDevice sim(std::move(options));
  std::unique_ptr<orvane::Device> device;
  if (replay) {
    orvane::ReplayOptions how;
    how.file_name = replay_path;
    how.program_name = "orvane-headless";
    how.pictures_folder = pictures_path;
    how.scores_path = scores_path;
    device = orvane::start_replay(std::move(*replayed), sim, scratch, orvane::score_file_name,
                                  std::move(how));
    if (!device) return 1;
  } else if (record != nullptr) {
    device = std::make_unique<orvane::RecordingDevice>(sim, record, record_path, ORVANE_VERSION,
                                                       orvane::file_bytes(orvane::score_file_name),
                                                       [&sim] { return sim.now(); });
  }

  orvane::Platform pc(device ? *device : static_cast<orvane::Device&>(sim));
  pc.trace.set_sink(trace);
  orvane::run_to_the_end(pc, orvane::run_program);
}
