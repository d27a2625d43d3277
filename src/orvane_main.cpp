// orvane: the game. It opens a window, and where no display can be opened it
// runs on the terminal, whose adapter has no graphics mode, so the game shows
// its no-graphics message there.
//
// The score table is kept in the current folder. Started from the desktop's
// menu (the installed orvane.desktop runs `orvane --desktop`), the current
// folder is the launcher's, usually the home folder, so the game moves to its
// own data folder first: $XDG_DATA_HOME/orvane, by default
// ~/.local/share/orvane, made on first use.
//
//   orvane --record FILE   plays as ever, and writes the session into a replay
//   orvane --replay FILE   shows a recorded session in the window at its pace;
//                          Esc ends it. It works on a copy of the recorded
//                          table and never touches the one in this folder.
//
// Exit status: 0 the game ended (or --help, --version); 1 a platform failure;
// 2 an argument the game does not take, or a replay that is not whole.

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "flow/program.h"
#include "platform/devices/recording_device.h"
#include "platform/devices/replay_device.h"
#include "platform/devices/replay_scratch.h"
#include "platform/devices/terminal_device.h"
#include "platform/formats/input_file.h"
#include "platform/pc/ending.h"
#include "platform/platform.h"
#include "scores/score_file.h"
#ifdef ORVANE_WINDOW
#include "platform/devices/window/window_device.h"
#endif

#ifndef ORVANE_VERSION
#define ORVANE_VERSION "unknown"
#endif

namespace {

constexpr int bad_arguments_status = 2;

constexpr const char* synopsis =
    "usage: orvane [--desktop] [--record FILE | --replay FILE]\n"
    "       orvane -h | --help | --version\n";
constexpr const char* usage_text =
    "\n"
    "Steer a TV-guided glide bomb onto its target. The score table ORVSA$4.DAT\n"
    "and the pictures PrintScreen or Ctrl+F5 saves are kept in the current folder.\n"
    "\n"
    "  --desktop      started from the desktop's menu: keep them in $XDG_DATA_HOME/orvane\n"
    "                 (by default ~/.local/share/orvane) instead, made on first use\n"
    "  --record FILE  play, and write the session into the replay FILE as it goes\n"
    "  --replay FILE  show the session recorded in FILE at its pace (Esc ends it),\n"
    "                 on a copy of the score table it started with\n"
    "  -h, --help     print this and end\n"
    "  --version      print the version and end\n";

// What the command line asks for.
struct Launch {
  enum class Action { play, help, version, refuse };
  Action action = Action::play;
  bool desktop = false;
  std::string refusal;  // Action::refuse: why
  std::string record;   // the replay file to write, if any
  std::string replay;   // the replay file to show, if any
};

// One option: its name, whether the next argument is its value, and what it
// does to the launch.
struct LaunchOption {
  std::string_view name;
  bool takes_value;
  void (*apply)(Launch& launch, std::string_view value);
};

constexpr LaunchOption known_options[] = {
    {"--desktop", false, [](Launch& l, std::string_view) { l.desktop = true; }},
    {"--help", false, [](Launch& l, std::string_view) { l.action = Launch::Action::help; }},
    {"-h", false, [](Launch& l, std::string_view) { l.action = Launch::Action::help; }},
    {"--version", false, [](Launch& l, std::string_view) { l.action = Launch::Action::version; }},
    {"--record", true, [](Launch& l, std::string_view file) { l.record = file; }},
    {"--replay", true, [](Launch& l, std::string_view file) { l.replay = file; }},
};

Launch refused(std::string why) {
  Launch launch;
  launch.action = Launch::Action::refuse;
  launch.refusal = std::move(why);
  return launch;
}

Launch parse_arguments(int argc, char** argv) {
  Launch launch;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const LaunchOption* option = nullptr;
    for (const LaunchOption& candidate : known_options) {
      if (candidate.name == argument) option = &candidate;
    }
    if (option == nullptr) return refused("unknown argument: " + orvane::excerpt(argument));
    std::string_view value;
    if (option->takes_value) {
      if (i + 1 >= argc) return refused(std::string(argument) + " needs a value");
      value = argv[++i];
    }
    option->apply(launch, value);
  }
  if (!launch.record.empty() && !launch.replay.empty()) {
    return refused("a session is recorded or replayed, not both");
  }
  return launch;
}

// $XDG_DATA_HOME/orvane; a value that is not an absolute path is ignored, as
// the desktop's rules say, for ~/.local/share/orvane.
std::optional<std::filesystem::path> desktop_data_folder() {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  if (data_home != nullptr && data_home[0] == '/')
    return std::filesystem::path(data_home) / "orvane";
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') {
    const passwd* user = getpwuid(getuid());
    if (user == nullptr || user->pw_dir == nullptr) return std::nullopt;
    home = user->pw_dir;
  }
  return std::filesystem::path(home) / ".local" / "share" / "orvane";
}

// Makes the data folder if need be and moves there. False, with the reason on
// standard error, when it cannot.
bool move_to_desktop_data_folder() {
  const std::optional<std::filesystem::path> folder = desktop_data_folder();
  if (!folder) {
    std::fputs("orvane: no home folder to keep the score table in\n", stderr);
    return false;
  }
  std::error_code error;
  std::filesystem::create_directories(*folder, error);
  if (!error) std::filesystem::current_path(*folder, error);
  if (error) {
    std::fprintf(stderr, "orvane: cannot keep the score table in %s: %s\n",
                 orvane::excerpt(folder->string(), 200).c_str(), error.message().c_str());
    return false;
  }
  return true;
}

// One line on why the game falls back to the terminal: the variables that
// tell SDL where a display is, as they stand.
void say_no_display() {
  std::string tried;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    const char* value = std::getenv(name);
    if (!tried.empty()) tried += ", ";
    tried += name;
    tried += value != nullptr ? std::string("=") + value : std::string(" unset");
  }
  std::fprintf(stderr, "orvane: no display could be opened (%s)\n", tried.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const Launch launch = parse_arguments(argc, argv);
  switch (launch.action) {
    case Launch::Action::help:
      std::fputs(synopsis, stdout);
      std::fputs(usage_text, stdout);
      return 0;
    case Launch::Action::version:
      std::puts("orvane " ORVANE_VERSION);
      return 0;
    case Launch::Action::refuse:
      std::fprintf(stderr, "orvane: %s\n%s", launch.refusal.c_str(), synopsis);
      return bad_arguments_status;
    case Launch::Action::play:
      break;
  }
  // The files named on the command line, from the folder the game started in.
  std::optional<orvane::ReplayLog> replayed;
  if (!launch.replay.empty()) {
    replayed = orvane::load_replay(launch.replay, "orvane", ORVANE_VERSION);
    if (!replayed) return bad_arguments_status;
  }
  std::FILE* record = nullptr;
  if (!launch.record.empty()) {
    // The table and the pictures the game keeps, where it will keep them.
    std::string folder = ".";
    if (launch.desktop) {
      const std::optional<std::filesystem::path> data = desktop_data_folder();
      if (data) folder = data->string();
    }
    const std::string table = (std::filesystem::path(folder) / orvane::score_file_name).string();
    std::string why;
    record = orvane::open_recording(launch.record, {table}, folder, why);
    if (record == nullptr) {
      std::fprintf(stderr, "orvane: %s\n%s", why.c_str(), synopsis);
      return bad_arguments_status;
    }
  }
  if (launch.desktop && !move_to_desktop_data_folder()) return 1;

  std::unique_ptr<orvane::Device> played;
#ifdef ORVANE_WINDOW
  played = orvane::open_window_device();
#endif
  if (!played) {
    say_no_display();
    if (replayed) {
      std::fputs(
          "orvane: a replay is shown in a window (orvane-headless --replay plays it "
          "without one)\n",
          stderr);
      return 1;
    }
    played = std::make_unique<orvane::TerminalDevice>();
  }

  // A recording or a replay stands between the game and the window.
  std::unique_ptr<orvane::Device> device;
  orvane::ReplayScratch scratch;
  if (record != nullptr) {
    const auto start = std::chrono::steady_clock::now();
    auto recording = std::make_unique<orvane::RecordingDevice>(
        *played, record, launch.record, ORVANE_VERSION, orvane::file_bytes(orvane::score_file_name),
        [start] {
          return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        });
    device = std::move(recording);
  } else if (replayed) {
    orvane::ReplayOptions how;
    how.file_name = launch.replay;
    how.program_name = "orvane";
    how.at_recorded_pace = true;
    device = orvane::start_replay(std::move(*replayed), *played, scratch, orvane::score_file_name,
                                  std::move(how));
    if (!device) return bad_arguments_status;
  }
  orvane::Platform pc(device ? *device : *played);
  orvane::run_to_the_end(pc, orvane::run_program);
}
