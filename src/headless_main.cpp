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
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "flow/program.h"
#include "platform/devices/recording_device.h"
#include "platform/devices/replay_device.h"
#include "platform/devices/replay_scratch.h"
#include "platform/devices/sim_device.h"
#include "platform/formats/input_file.h"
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
    "                       [--scores FILE] [--pictures FOLDER] [--limit SECONDS]\n"
    "       orvane-headless --help | --version\n";
constexpr const char* help_text =
    "\n"
    "The game on a simulated PC: a key script plays the player, simulated time runs\n"
    "as fast as the game works, and the same arguments give the same session.\n"
    "\n"
    "  --adapter 9|2|1|0  the display adapter: 9 every mode, 2 no mode 9, 1 mode 1\n"
    "                     only, 0 no graphics (9 by default)\n"
    "  --clock SECONDS    the time of day at the start (43200 by default)\n"
    "  --keys FILE        the key script\n"
    "  --trace FILE       the session's trace\n"
    "  --screen FILE.png  the last picture; --text FILE the last text grid\n"
    "  --limit SECONDS    end the session (status 4) at this simulated time (3600)\n"
    "  --record FILE      write the session into the replay FILE\n"
    "  --replay FILE      play a recorded session again, on a copy of its table\n"
    "  --scores FILE      with --replay: the table as the whole session left it\n"
    "  --pictures FOLDER  with --replay: the pictures the session saved, into FOLDER\n"
    "                     (made if need be, in a folder that is there)\n"
    "  -h, --help         print this and end; --version the version\n"
    "\n"
    "Exit status: 0 the game ended; 1 a platform failure; 2 bad arguments or a\n"
    "replay that is not whole; 3 the script ran out; 4 the time limit.\n";

int bad_arguments(const std::string& why) {
  std::fprintf(stderr, "orvane-headless: %s\n%s", why.c_str(), usage_text);
  return bad_arguments_status;
}

// A path as it stands from the folder the runner started in: a replay works
// in a scratch folder of its own.
std::string from_here(const std::string& path) {
  if (path.empty()) return path;
  std::error_code ec;
  const std::filesystem::path whole = std::filesystem::absolute(path, ec);
  return ec ? path : whole.string();
}

// The folder for a replay's pictures, made when it is not there yet and the
// folder it goes in is: an empty text, else why not. mkdir makes it anew and
// follows no link of that name; a folder that is there (or a link to one) is
// taken as it is, the pictures themselves never go through a link.
std::string make_pictures_folder(const std::string& folder) {
  if (folder.empty() || std::filesystem::is_directory(folder)) return "";
  const std::string shown = orvane::excerpt(folder, 200);
  if (::mkdir(folder.c_str(), 0777) == 0) return "";
  if (errno == ENOENT) {
    std::filesystem::path named = std::filesystem::path(folder).lexically_normal();
    if (!named.has_filename()) named = named.parent_path();  // "shots/" names shots
    const std::filesystem::path parent = named.parent_path();
    return "no such folder for the pictures: " + shown + ", and no folder " +
           orvane::excerpt(parent.string(), 200) + " to make it in";
  }
  if (errno == EEXIST) return "the pictures' folder " + shown + " is not a folder";
  return "cannot make the folder for the pictures " + shown + ": " + std::strerror(errno);
}

// What the command line asks for.
struct Arguments {
  enum class Action { run, help, version };
  Action action = Action::run;
  orvane::SimOptions options;
  std::string keys, trace, record, replay, scores, pictures;
  bool simulated_only = false;  // an option that a replay takes from its file
  bool replay_only = false;     // an option that only a replay takes
};

// One option: its names, whether a value follows, the sessions it goes with,
// and what it does; an empty text when the value is good, else why not.
struct Option {
  std::string_view name;
  std::string_view short_name;
  bool takes_value;
  enum class Goes { any, simulated, replay } goes;
  std::string (*apply)(Arguments& a, const std::string& value);
};

std::string set_adapter(Arguments& a, const std::string& value) {
  const auto best =
      std::find_if(orvane::display_modes.begin(), orvane::display_modes.end(),
                   [&](const orvane::ModeInfo& m) { return value == std::to_string(m.mode); });
  if (best == orvane::display_modes.end()) return "no such adapter: " + orvane::excerpt(value);
  a.options.adapter = best->mode;
  return "";
}

std::string set_clock(Arguments& a, const std::string& value) {
  const std::optional<double> seconds = orvane::decimal_number(value);
  if (!seconds || *seconds < 0 || *seconds >= 86400) {
    return "the clock is seconds of the day, 0 to below 86400: " + orvane::excerpt(value);
  }
  a.options.clock = *seconds;
  return "";
}

std::string set_limit(Arguments& a, const std::string& value) {
  // No session's clock runs further than a script's latest time.
  const std::optional<double> seconds = orvane::decimal_number(value);
  if (!seconds || *seconds < 0 || *seconds > orvane::latest_script_seconds) {
    return "a time limit is seconds from 0 to " +
           std::to_string(static_cast<int64_t>(orvane::latest_script_seconds)) + ": " +
           orvane::excerpt(value);
  }
  a.options.limit = *seconds;
  return "";
}

constexpr Option known_options[] = {
    {"--adapter", "", true, Option::Goes::simulated, set_adapter},
    {"--clock", "", true, Option::Goes::simulated, set_clock},
    {"--keys", "", true, Option::Goes::simulated,
     [](Arguments& a, const std::string& v) { return a.keys = v, std::string(); }},
    {"--record", "", true, Option::Goes::simulated,
     [](Arguments& a, const std::string& v) { return a.record = v, std::string(); }},
    {"--limit", "", true, Option::Goes::any, set_limit},
    {"--trace", "", true, Option::Goes::any,
     [](Arguments& a, const std::string& v) { return a.trace = v, std::string(); }},
    {"--screen", "", true, Option::Goes::any,
     [](Arguments& a, const std::string& v) { return a.options.screen_path = v, std::string(); }},
    {"--text", "", true, Option::Goes::any,
     [](Arguments& a, const std::string& v) { return a.options.text_path = v, std::string(); }},
    {"--replay", "", true, Option::Goes::any,
     [](Arguments& a, const std::string& v) { return a.replay = v, std::string(); }},
    {"--scores", "", true, Option::Goes::replay,
     [](Arguments& a, const std::string& v) { return a.scores = v, std::string(); }},
    {"--pictures", "", true, Option::Goes::replay,
     [](Arguments& a, const std::string& v) { return a.pictures = v, std::string(); }},
    {"--help", "-h", false, Option::Goes::any,
     [](Arguments& a, const std::string&) {
       return a.action = Arguments::Action::help, std::string();
     }},
    {"--version", "", false, Option::Goes::any,
     [](Arguments& a, const std::string&) {
       return a.action = Arguments::Action::version, std::string();
     }},
};

// The arguments, or why not.
std::optional<Arguments> parse_arguments(int argc, char** argv, std::string& why) {
  Arguments a;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const Option* option = nullptr;
    for (const Option& candidate : known_options) {
      if (candidate.name == argument ||
          (!candidate.short_name.empty() && candidate.short_name == argument)) {
        option = &candidate;
      }
    }
    if (option == nullptr) {
      why = "unknown option: " + orvane::excerpt(argument);
      return std::nullopt;
    }
    std::string value;
    if (option->takes_value) {
      if (i + 1 >= argc) {
        why = std::string(option->name) + " needs a value";
        return std::nullopt;
      }
      value = argv[++i];
    }
    a.simulated_only = a.simulated_only || option->goes == Option::Goes::simulated;
    a.replay_only = a.replay_only || option->goes == Option::Goes::replay;
    why = option->apply(a, value);
    if (!why.empty()) return std::nullopt;
  }
  if (a.action != Arguments::Action::run) return a;
  if (!a.replay.empty() && a.simulated_only) {
    why =
        "a replay takes its adapter, clock and keys from its file: --replay goes with --trace, "
        "--screen, --text, --scores, --pictures and --limit only";
    return std::nullopt;
  }
  if (a.replay.empty() && a.replay_only) {
    why = "--scores and --pictures go with --replay";
    return std::nullopt;
  }
  return a;
}

// The files a scripted session writes by name, the score table first.
std::vector<std::string> written_files(const Arguments& a) {
  std::vector<std::string> written = {orvane::score_file_name, a.trace, a.options.screen_path,
                                      a.options.text_path, a.keys};
  for (const orvane::ScriptCommand& c : a.options.script.commands) {
    if (!c.path.empty()) written.push_back(c.path);
  }
  return written;
}

// Opens a file the runner writes; none, with why on standard error.
std::FILE* open_output(const std::string& path, const char* what) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    bad_arguments(std::string("cannot write the ") + what + " " + orvane::excerpt(path, 200) +
                  ": " + std::strerror(errno));
  }
  return out;
}

// The key script into the options; why not, when it cannot be read.
std::string read_script(Arguments& a) {
  if (a.keys.empty()) return "";
  std::string why;
  const std::optional<std::string> text = orvane::read_input_file(a.keys, "key script", why);
  if (!text) return why;
  if (text->find('\0') != std::string::npos) {
    return orvane::excerpt(a.keys, 200) + " is not a key script: it holds binary data";
  }
  orvane::ScriptParse script = orvane::parse_key_script(*text);
  if (!script.ok()) return orvane::excerpt(a.keys, 200) + ", " + script.error;
  a.options.script = std::move(script.script);
  return "";
}

// The replay device, on a copy of the recorded table in the scratch folder;
// the files named on the command line from the folder the runner started in.
std::unique_ptr<orvane::Device> replay_device(Arguments& a, orvane::ReplayLog log,
                                              orvane::SimDevice& sim,
                                              orvane::ReplayScratch& scratch) {
  orvane::ReplayOptions how;
  how.file_name = a.replay;
  how.program_name = "orvane-headless";
  how.pictures_folder = a.pictures;
  how.scores_path = a.scores;
  how.limit_us = static_cast<int64_t>(std::ceil(a.options.limit * 1e6));
  return orvane::start_replay(std::move(log), sim, scratch, orvane::score_file_name,
                              std::move(how));
}

}  // namespace

int main(int argc, char** argv) {
  std::string why;
  std::optional<Arguments> parsed = parse_arguments(argc, argv, why);
  if (!parsed) return bad_arguments(why);
  Arguments& a = *parsed;
  if (a.action == Arguments::Action::help) {
    std::fputs(usage_text, stdout);
    std::fputs(help_text, stdout);
    return 0;
  }
  if (a.action == Arguments::Action::version) {
    std::puts("orvane-headless " ORVANE_VERSION);
    return 0;
  }
  why = read_script(a);
  if (!why.empty()) return bad_arguments(why);
  const bool replay = !a.replay.empty();
  std::optional<orvane::ReplayLog> replayed;
  if (replay) {
    replayed = orvane::load_replay(a.replay, "orvane-headless", ORVANE_VERSION);
    if (!replayed) return bad_arguments_status;
  }

  std::FILE* record = nullptr;
  if (!a.record.empty()) {
    record = orvane::open_recording(a.record, written_files(a), ".", why);
    if (record == nullptr) return bad_arguments(why);
  }
  std::FILE* trace = nullptr;
  if (!a.trace.empty()) {
    trace = open_output(a.trace, "trace");
    if (trace == nullptr) return bad_arguments_status;
  }
  if (replay) {
    for (std::string* path :
         {&a.options.screen_path, &a.options.text_path, &a.scores, &a.pictures}) {
      *path = from_here(*path);
    }
    why = make_pictures_folder(a.pictures);
    if (!why.empty()) return bad_arguments(why);
  }

  orvane::ReplayScratch scratch;
  orvane::SimDevice sim(a.options);
  std::unique_ptr<orvane::Device> device;
  if (replay) {
    device = replay_device(a, std::move(*replayed), sim, scratch);
    if (!device) return bad_arguments_status;
  } else if (record != nullptr) {
    device = std::make_unique<orvane::RecordingDevice>(sim, record, a.record, ORVANE_VERSION,
                                                       orvane::file_bytes(orvane::score_file_name),
                                                       [&sim] { return sim.now(); });
  }
  orvane::Platform pc(device ? *device : static_cast<orvane::Device&>(sim));
  pc.trace.set_sink(trace);
  orvane::run_to_the_end(pc, orvane::run_program);
}
