// A session played in the window, on its own X server (Xvfb) with real key
// events from xdotool, recorded; then replayed in the runner, which must
// leave the same score table and, where PrintScreen saved a picture during
// the session, the same picture, byte for byte; and replayed in the window,
// which leaves the player's own table alone. Skipped where Xvfb or xdotool
// is missing.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/devices/window/screenshot.h"
#include "platform/pc/screen.h"
#include "support/temp_dir.h"
#include "support/x_session.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using orvane::testing::Picture;
using orvane::testing::pictures_in;
using orvane::testing::read_file;
using orvane::testing::read_png;
using orvane::testing::TempDir;
using orvane::testing::wait_until;
using orvane::testing::write_file;

const std::filesystem::path kBuilt = std::filesystem::path(ORVANE_HEADLESS).parent_path();
const std::string kTable = "\"Old Hand                      \",4,2,50\r\n";

// A run's camera view: the frame's tall white sides, none of the title's
// blue. Text alone never makes a column that white.
bool shows_a_run(const Picture& p) {
  for (size_t i = 0; i + 2 < p.rgb.size(); i += 3) {
    if (p.rgb[i] == 0 && p.rgb[i + 1] == 0 && p.rgb[i + 2] == 0xAA) return false;
  }
  for (unsigned x = 0; x < p.width; ++x) {
    unsigned white = 0;
    for (unsigned y = 0; y < p.height; ++y) white += p.rgb[(y * p.width + x) * 3] == 255;
    if (white >= p.height / 2) return true;
  }
  return false;
}

// The picture the window saves for the runner's picture of the same screen:
// the runner writes the mode's own pixels, the window its 4:3 view of them.
std::string as_the_window_saves(const std::filesystem::path& runner_picture) {
  const std::optional<Picture> raw = read_png(runner_picture);
  if (!raw || raw->width != 640 || raw->height != 350) return "not a mode 9 picture";
  Screen screen;
  reset_screen(screen, 9);
  const std::span<const Rgb> palette = mode_palette(9);
  for (size_t i = 0; i < screen.pixels.size(); ++i) {
    const uint8_t* c = &raw->rgb[i * 3];
    for (size_t k = 0; k < palette.size(); ++k) {
      if (palette[k].r == c[0] && palette[k].g == c[1] && palette[k].b == c[2]) {
        screen.pixels[i] = static_cast<uint8_t>(k);
      }
    }
  }
  std::string error;
  const std::string path = runner_picture.string() + ".window.png";
  if (!write_screenshot_png(screen, path, error)) return error;
  return read_file(path);
}

class WindowReplay : public orvane::testing::XSessionTest {
 protected:
  static void SetUpTestSuite() { start_x_server("1024x768x24"); }
  void SetUp() override {
    if (display_.empty()) GTEST_SKIP() << "needs Xvfb and xdotool";
  }

  void x(const std::string& args) { ASSERT_EQ(x_status(args), 0) << args; }

  // The game with these arguments, in the current folder, and its window.
  void start(const std::vector<std::string>& args) { start_game(kBuilt / "orvane", args); }

  // PrintScreen; the picture it saved, once it is written whole.
  std::optional<Picture> print_screen() {
    const size_t before = pictures_in(".").size();
    x("key Print");
    return picture_after(before);
  }
};

TEST_F(WindowReplay, APlayedSessionReplaysInTheRunnerToTheSameTableAndPictures) {
  TempDir dir;
  write_file("ORVSA$4.DAT", kTable);
  start({"--record", "session.orv"});
  // Typed during the title: no deletion.
  x("key n");
  // The run is on when a picture shows it: the keys that follow are the run's.
  ASSERT_TRUE(wait_until(
      [&] {
        // Not too often: a picture saved holds the game up for its time.
        std::this_thread::sleep_for(1s);
        const std::optional<Picture> p = print_screen();
        return p && shows_a_run(*p);
      },
      60s))
      << read_file("game.out");
  x("key Left Left Up");
  x("keydown Right");
  std::this_thread::sleep_for(900ms);  // the typematic repeats it
  x("keyup Right");
  print_screen();
  x("key Escape");
  std::this_thread::sleep_for(300ms);
  print_screen();
  x("key n");
  x("type --delay 20 'Window Pilot'");
  x("key Return");
  ASSERT_TRUE(wait_until(
      [] { return read_file("ORVSA$4.DAT").find("Window Pilot") != std::string::npos; }, 10s));
  print_screen();
  for (int page = 0; page < 3; ++page) {
    std::this_thread::sleep_for(300ms);
    x("key space");
  }
  ASSERT_EQ(ended_with(10s), 0) << read_file("game.out");
  const std::string table = read_file("ORVSA$4.DAT");
  ASSERT_NE(table, kTable);

  // In the runner, as fast as it can, in a folder whose table is another.
  std::filesystem::create_directories("runner/pictures");
  write_file("runner/ORVSA$4.DAT", "\"Someone Else                  \",1,1,100\r\n");
  const std::string command = "cd runner && '" + std::string(ORVANE_HEADLESS) +
                              "' --replay ../session.orv --pictures pictures --scores replayed.dat"
                              " --trace replayed.trace >out 2>err";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0) << read_file("runner/err");
  EXPECT_EQ(read_file("runner/replayed.dat"), table);
  EXPECT_EQ(read_file("runner/ORVSA$4.DAT"), "\"Someone Else                  \",1,1,100\r\n");
  const std::vector<std::filesystem::path> saved = pictures_in(".");
  ASSERT_GE(saved.size(), 4u);
  EXPECT_EQ(pictures_in("runner/pictures"), saved);
  for (const std::filesystem::path& name : saved) {
    // Not EXPECT_EQ: a picture's bytes make no message to read.
    EXPECT_TRUE(as_the_window_saves("runner/pictures" / name) == read_file(name)) << name;
  }
  const std::string trace = read_file("runner/replayed.trace");
  EXPECT_NE(trace.find("\"steer_command\":5"), std::string::npos);  // Left
  EXPECT_NE(trace.find("\"steer_command\":1"), std::string::npos);  // Right, held
  EXPECT_NE(trace.find("\"event\":\"escape\""), std::string::npos);
}

// A session the runner recorded, on its simulated clock: the window shows it
// at that pace.
void record_in_the_runner(const std::string& script) {
  write_file("session.keys", script);
  const std::string command = "'" + std::string(ORVANE_HEADLESS) +
                              "' --keys session.keys --record session.orv >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
}

TEST_F(WindowReplay, ShowsASessionAtItsPaceToItsEndAndLeavesTheTableAlone) {
  TempDir dir;
  // The title, the table's question answered, a run abandoned, no name, the pages.
  write_file("ORVSA$4.DAT", kTable);
  record_in_the_runner(
      "wait 1\nkey n\nwait 4\nkey Esc\nwait 5\nkey n Enter\nwait 6\n"
      "key Space\nwait 6.5\nkey Space\nwait 7\nkey Space\n");
  std::filesystem::create_directory("window");
  std::filesystem::current_path("window");
  write_file("ORVSA$4.DAT", "\"Someone Else                  \",1,1,100\r\n");
  start({"--replay", "../session.orv"});
  EXPECT_EQ(ended_with(60s), 0) << read_file("game.out");
  EXPECT_EQ(read_file("game.out"), "");
  EXPECT_EQ(read_file("ORVSA$4.DAT"), "\"Someone Else                  \",1,1,100\r\n");
  // Nothing beside them: the replay's table was a copy elsewhere.
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"ORVSA$4.DAT", "game.out"}));
}

TEST_F(WindowReplay, EscEndsItAndOtherKeysAreNotTheSessions) {
  TempDir dir;
  // A whole run to its impact, and the prompt after it: the better part of a minute.
  record_in_the_runner("wait 45\nkey n Enter\nwait 46\nkey Space Space\n");
  start({"--replay", "session.orv"});
  // Keys the session did not have change nothing; it would end with status 2
  // if they reached it, the replay parting from its recording.
  x("key y Up n");
  std::this_thread::sleep_for(500ms);
  x("key Escape");
  EXPECT_EQ(ended_with(10s), 0) << read_file("game.out");
  EXPECT_EQ(read_file("game.out"), "");
}

TEST_F(WindowReplay, AReplayThatIsNoReplayIsRefusedWithStatus2) {
  TempDir dir;
  write_file("table.orv", kTable);
  const std::string command = "'" + (kBuilt / "orvane").string() + "' --replay table.orv 2>err";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 2);
  EXPECT_NE(read_file("err").find("table.orv is no replay this program can play: line 1"),
            std::string::npos)
      << read_file("err");
}

}  // namespace
}  // namespace orvane
