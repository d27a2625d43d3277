// The built `orvane` as a desktop starts it: its arguments, the folder it
// keeps the score table in when the menu launches it, and what it says where
// no display can be opened. The game runs on SDL's offscreen video driver,
// so no desktop is needed.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/case_names.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using orvane::testing::read_file;
using orvane::testing::TempDir;

const std::filesystem::path kOrvane =
    std::filesystem::path(ORVANE_HEADLESS).parent_path() / "orvane";

// The environment of a start: these variables set (a value) or removed
// (nullopt); everything else as the test's own.
using Environment = std::map<std::string, std::optional<std::string>>;

// Starts the game in the current directory with standard output and error
// to game.out and game.err, and standard input from nothing.
pid_t start(const std::vector<std::string>& args, const Environment& environment) {
  const pid_t child = fork();
  if (child == 0) {
    std::freopen("/dev/null", "r", stdin);
    std::freopen("game.out", "w", stdout);
    std::freopen("game.err", "w", stderr);
    for (const auto& [name, value] : environment) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    std::vector<char*> argv{const_cast<char*>("orvane")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(kOrvane.c_str(), argv.data());
    _exit(127);
  }
  return child;
}

// The status of a start that ends by itself within a minute.
int status_of(pid_t child) {
  for (int i = 0; i < 3000; ++i) {
    int raw = 0;
    if (waitpid(child, &raw, WNOHANG) == child) {
      return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    }
    std::this_thread::sleep_for(20ms);
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return -1;
}

// No desktop at all: no display named, and no folder of the session's own.
const Environment kNoDisplay{{"DISPLAY", std::nullopt},
                             {"WAYLAND_DISPLAY", std::nullopt},
                             {"SDL_VIDEODRIVER", std::nullopt},
                             {"XDG_RUNTIME_DIR", std::nullopt}};

class Launch : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kOrvane)) GTEST_SKIP() << "needs the built orvane";
  }
};

TEST_F(Launch, HelpAndVersionPrintAndEndWithoutOpeningAnything) {
  TempDir dir;
  for (const char* option : {"--help", "-h", "--version"}) {
    // A display at hand: nothing may open it.
    Environment offscreen = kNoDisplay;
    offscreen["SDL_VIDEODRIVER"] = "offscreen";
    ASSERT_EQ(status_of(start({option}, offscreen)), 0) << option;
    const std::string out = read_file("game.out");
    EXPECT_EQ(read_file("game.err"), "") << option;
    if (std::string(option) != "--version") {
      EXPECT_EQ(out.rfind("usage: orvane", 0), 0u) << out;
      EXPECT_NE(out.find("--desktop"), std::string::npos) << out;
    } else {
      EXPECT_EQ(out.rfind("orvane ", 0), 0u) << out;
      EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
    }
    EXPECT_FALSE(std::filesystem::exists("ORVSA$4.DAT")) << option;
  }
}

TEST_F(Launch, RefusesAnyOtherArgumentWithStatus2) {
  TempDir dir;
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--bogus"}, {"play"}, {"--desktop", "extra"}, {"-help"}, {"--help", "--nonsense"}}) {
    ASSERT_EQ(status_of(start(args, kNoDisplay)), 2) << args.front();
    EXPECT_NE(read_file("game.err").find("orvane: unknown argument"), std::string::npos)
        << read_file("game.err");
    EXPECT_EQ(read_file("game.out"), "");
    EXPECT_FALSE(std::filesystem::exists("ORVSA$4.DAT"));
  }
}

// Standard error holds the game's one line and nothing else: what SDL and
// the display libraries say while they look for a display (Wayland's
// complaint of no XDG_RUNTIME_DIR among them) is not the player's business.
TEST_F(Launch, WithoutADisplaySaysInOneLineWhichVariablesWereTried) {
  TempDir dir;
  struct Case {
    const char* name;
    const char* variable;  // set on top of no display at all; nullptr: none
    const char* value;
    std::string line;
  };
  const Case cases[] = {
      {"nothing", nullptr, nullptr,
       "(DISPLAY unset, WAYLAND_DISPLAY unset, SDL_VIDEODRIVER unset)"},
      {"a driver of no such name", "SDL_VIDEODRIVER", "nonsense",
       "(DISPLAY unset, WAYLAND_DISPLAY unset, SDL_VIDEODRIVER=nonsense)"},
      {"Wayland by name", "SDL_VIDEODRIVER", "wayland",
       "(DISPLAY unset, WAYLAND_DISPLAY unset, SDL_VIDEODRIVER=wayland)"},
      {"a Wayland display that is not there", "WAYLAND_DISPLAY", "nowhere",
       "(DISPLAY unset, WAYLAND_DISPLAY=nowhere, SDL_VIDEODRIVER unset)"},
      {"an X display that is not there", "DISPLAY", ":4711",
       "(DISPLAY=:4711, WAYLAND_DISPLAY unset, SDL_VIDEODRIVER unset)"},
  };
  for (const Case& c : cases) {
    Environment environment = kNoDisplay;
    if (c.variable != nullptr) environment[c.variable] = c.value;
    ASSERT_EQ(status_of(start({}, environment)), 0) << c.name;
    EXPECT_EQ(read_file("game.err"), "orvane: no display could be opened " + c.line + "\n")
        << c.name;
    EXPECT_NE(read_file("game.out").find(" Sorry.  Your computer has no graphics capability\n"),
              std::string::npos)
        << c.name;
  }
}

// Where the start-up made the score file, once it has: the game is ended
// there, as the player might, and the test looks where the file went.
struct FolderCase {
  const char* name;
  std::vector<std::string> args;
  std::optional<std::string> data_home;  // "SCRATCH/" stands for the scratch folder
  std::string expected;                  // where ORVSA$4.DAT is made, in the scratch folder
};

void PrintTo(const FolderCase& c, std::ostream* os) {
  *os << c.name;
}

class LaunchFolder : public Launch, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(LaunchFolder, KeepsTheScoreTableWhereItBelongs) {
  const FolderCase& c = GetParam();
  TempDir dir;
  const std::filesystem::path scratch = std::filesystem::current_path();
  std::filesystem::create_directories("home");
  std::filesystem::create_directories("launcher");
  Environment environment = kNoDisplay;
  environment["SDL_VIDEODRIVER"] = "offscreen";
  environment["HOME"] = (scratch / "home").string();
  environment["XDG_DATA_HOME"] = std::nullopt;
  if (c.data_home) {
    std::string value = *c.data_home;
    if (value.rfind("SCRATCH/", 0) == 0) value = scratch.string() + value.substr(7);
    environment["XDG_DATA_HOME"] = value;
  }
  std::filesystem::current_path("launcher");
  const pid_t game = start(c.args, environment);
  const std::filesystem::path expected = scratch / c.expected / "ORVSA$4.DAT";
  bool made = false;
  for (int i = 0; i < 3000 && !made; ++i) {
    std::this_thread::sleep_for(20ms);
    made = std::filesystem::exists(expected);
    int raw = 0;
    if (!made && waitpid(game, &raw, WNOHANG) == game) break;  // ended early
  }
  kill(game, SIGKILL);
  waitpid(game, nullptr, 0);
  std::filesystem::current_path(scratch);
  EXPECT_TRUE(made) << expected << " never appeared\n" << read_file("launcher/game.err");
  // Nowhere else.
  int tables = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch)) {
    tables += entry.path().filename() == "ORVSA$4.DAT";
  }
  EXPECT_EQ(tables, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, LaunchFolder,
    ::testing::Values(
        FolderCase{"from a terminal: the current folder", {}, std::nullopt, "launcher"},
        FolderCase{
            "from the menu: $XDG_DATA_HOME/orvane", {"--desktop"}, "SCRATCH/data", "data/orvane"},
        FolderCase{"from the menu without XDG_DATA_HOME: ~/.local/share/orvane",
                   {"--desktop"},
                   std::nullopt,
                   "home/.local/share/orvane"},
        FolderCase{"from the menu with an empty XDG_DATA_HOME",
                   {"--desktop"},
                   "",
                   "home/.local/share/orvane"},
        FolderCase{"from the menu with a relative XDG_DATA_HOME",
                   {"--desktop"},
                   "data",
                   "home/.local/share/orvane"}),
    ::orvane::testing::NamedByFields{});

}  // namespace
}  // namespace orvane
