// The game itself in a real window: the built `orvane` on its own X server
// (Xvfb), keys typed with xdotool, the picture read back through PrintScreen,
// and the score file it leaves. Skipped where the X server or xdotool is
// missing.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "support/temp_dir.h"
#include "support/x_session.h"

// Xlib only for the types of a close request; the library is opened at run
// time, so the tests need not link it.
#include <X11/Xlib.h>
#include <dlfcn.h>

namespace orvane {
namespace {

using namespace std::chrono_literals;
using orvane::testing::on_path;
using orvane::testing::output_of;
using orvane::testing::Picture;
using orvane::testing::pictures_in;
using orvane::testing::read_file;
using orvane::testing::TempDir;
using orvane::testing::wait_until;
using orvane::testing::write_file;

const std::filesystem::path kOrvane = ORVANE_GAME;

class WindowSession : public orvane::testing::XSessionTest {
 protected:
  static void SetUpTestSuite() {
    if (std::filesystem::exists(kOrvane)) start_x_server("1280x1024x24");
  }

  void SetUp() override {
    if (display_.empty()) GTEST_SKIP() << "needs Xvfb, xdotool and the built orvane";
  }

  std::string x(const std::string& args) { return x_output(args); }

  // Starts the game in the current directory and waits for its window.
  void start_game() { XSessionTest::start_game(kOrvane); }

  // PrintScreen (or the other key that saves it), and the picture it saved.
  std::optional<Picture> screenshot(const char* key = "Print") {
    const size_t before = pictures_in(".").size();
    x(std::string("key ") + key);
    return picture_after(before);
  }

  // Takes pictures until one shows what `wanted` looks for.
  bool picture_shows(const std::function<bool(const Picture&)>& wanted,
                     std::chrono::milliseconds limit, const char* key = "Print") {
    return wait_until(
        [&] {
          const auto p = screenshot(key);
          return p && wanted(*p);
        },
        limit);
  }

  // The pictures are saved at the 4:3 shape the player sees, twice the
  // mode's width: mode 9's 640 x 350 as 1280 x 960.
  static bool is_mode_9(const Picture& p) { return p.width == 1280 && p.height == 960; }

  // A run's camera view: the frame's tall white sides on black, none of the
  // title's blue or red. Text alone never makes a column that white.
  static bool is_run(const Picture& p) {
    if (!is_mode_9(p) || p.count(0, 0, 0xAA) != 0 || p.count(0xAA, 0, 0) != 0) return false;
    for (unsigned x = 0; x < p.width; ++x) {
      unsigned white = 0;
      for (unsigned y = 0; y < p.height; ++y) white += p.rgb[(y * p.width + x) * 3] == 255;
      if (white >= 500) return true;
    }
    return false;
  }

  // Asks the window to close, as its close button does.
  void close_window() {
    void* xlib = dlopen("libX11.so.6", RTLD_NOW);
    ASSERT_NE(xlib, nullptr);
    auto open_display = reinterpret_cast<Display* (*)(const char*)>(dlsym(xlib, "XOpenDisplay"));
    auto intern =
        reinterpret_cast<Atom (*)(Display*, const char*, int)>(dlsym(xlib, "XInternAtom"));
    auto send =
        reinterpret_cast<int (*)(Display*, Window, int, long, XEvent*)>(dlsym(xlib, "XSendEvent"));
    auto close_display = reinterpret_cast<int (*)(Display*)>(dlsym(xlib, "XCloseDisplay"));
    Display* d = open_display(display_.c_str());
    ASSERT_NE(d, nullptr);
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = std::stoul(window_);
    e.xclient.message_type = intern(d, "WM_PROTOCOLS", 0);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(intern(d, "WM_DELETE_WINDOW", 0));
    e.xclient.data.l[1] = CurrentTime;
    send(d, e.xclient.window, 0, NoEventMask, &e);
    close_display(d);  // flushes the request
    dlclose(xlib);
  }
};

TEST_F(WindowSession, PlaysARunAndRecordsTheScore) {
  TempDir dir;
  start_game();
  // The window carries the game's icon, 128 x 128, for the task bar.
  if (on_path("xprop")) {
    const std::string icon =
        output_of("DISPLAY=" + display_ + " xprop -id " + window_ + " _NET_WM_ICON 2>&1");
    EXPECT_NE(icon.find("Icon (128 x 128)"), std::string::npos) << icon.substr(0, 200);
  }
  // The title in mode 9: its blue field and red outlines, saved with
  // Ctrl+F5, the key no desktop takes for itself.
  EXPECT_TRUE(picture_shows(
      [](const Picture& p) {
        return is_mode_9(p) && p.count(0, 0, 0xAA) > 40000 && p.count(0xAA, 0, 0) > 400;
      },
      40s, "ctrl+F5"));
  ASSERT_TRUE(picture_shows(is_run, 60s)) << read_file("game.out");

  // ESC ends the run; the prompt, the name and the table then read these
  // keys from the buffer as they come to them.
  x("key Escape n");
  x("type --delay 20 'Xvfb Pilot'");
  x("key Return");
  ASSERT_TRUE(
      wait_until([] { return read_file("ORVSA$4.DAT").find("Pilot") != std::string::npos; }, 10s));
  EXPECT_EQ(read_file("ORVSA$4.DAT"), "\"Xvfb Pilot" + std::string(20, ' ') + "\",1,0,0\r\n");
  // The table after the entry, the two closing pages: a key each.
  for (int page = 0; page < 3; ++page) {
    std::this_thread::sleep_for(300ms);
    x("key space");
  }
  EXPECT_EQ(ended_with(10s), 0) << read_file("game.out");
}

class WindowSessionEnd : public WindowSession, public ::testing::WithParamInterface<const char*> {};

TEST_P(WindowSessionEnd, EndsAtOnceMidRunWithStatus0AndTheScoreFileWhole) {
  TempDir dir;
  const std::string scores = "\"Old Hand" + std::string(22, ' ') + "\",4,2,50\r\n";
  write_file("ORVSA$4.DAT", scores);
  start_game();
  // Typed during the title, the key answers the deletion question that follows.
  x("key n");
  ASSERT_TRUE(picture_shows(is_run, 60s)) << read_file("game.out");
  const std::string way = GetParam();
  if (way == "close") {
    close_window();
  } else if (way == "sigint") {
    kill(game_, SIGINT);  // Ctrl+C in the terminal
  } else {
    // At the new-run prompt the program sleeps with no tick to wake it.
    x("key Escape");
    std::this_thread::sleep_for(1s);
    kill(game_, SIGINT);
  }
  EXPECT_EQ(ended_with(3s), 0) << read_file("game.out");
  EXPECT_EQ(read_file("ORVSA$4.DAT"), scores);
}

INSTANTIATE_TEST_SUITE_P(Ways, WindowSessionEnd,
                         ::testing::Values("close", "sigint", "sigint_at_prompt"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace orvane
