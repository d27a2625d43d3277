// The game itself in a real window: the built `orvane` on its own X server
// (Xvfb), keys typed with xdotool, the picture read back through PrintScreen,
// and the score file it leaves. Skipped where the X server or xdotool is
// missing.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

// Xlib only for the types of a close request; the library is opened at run
// time, so the tests need not link it.
#include <X11/Xlib.h>
#include <dlfcn.h>

namespace orvane {
namespace {

using namespace std::chrono_literals;
using orvane::testing::read_file;
using orvane::testing::TempDir;
using orvane::testing::write_file;

const std::filesystem::path kOrvane = ORVANE_GAME;

bool on_path(const char* program) {
  const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// Runs a shell command; its standard output, trailing newline cut.
std::string output_of(const std::string& command) {
  std::string text;
  if (std::FILE* p = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p)) text += buffer;
    pclose(p);
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// The limits are generous: the title's pauses are counted, and on a loaded
// machine (the whole suite at once on two cores, or under the sanitizers) the
// count can take several times its tenth of a second.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return done();
}

struct Picture {
  unsigned width = 0, height = 0;
  std::vector<uint8_t> rgb;
  // How many pixels have this colour.
  int count(uint8_t r, uint8_t g, uint8_t b) const {
    int n = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
      n += rgb[i] == r && rgb[i + 1] == g && rgb[i + 2] == b;
    }
    return n;
  }
};

std::optional<Picture> read_png(const std::filesystem::path& path) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  image.format = PNG_FORMAT_RGB;
  Picture p;
  p.width = image.width;
  p.height = image.height;
  p.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr)) return std::nullopt;
  return p;
}

class WindowSession : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!on_path("Xvfb") || !on_path("xdotool") || !std::filesystem::exists(kOrvane)) return;
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return;
    xvfb_ = fork();
    if (xvfb_ == 0) {
      close(pipe_fds[0]);
      const int null = ::open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      const std::string fd = std::to_string(pipe_fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(pipe_fds[1]);
    // Xvfb picks a free display and writes its number once it is ready.
    std::string number;
    char c;
    while (read(pipe_fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(pipe_fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  static void TearDownTestSuite() {
    if (xvfb_ > 0) {
      kill(xvfb_, SIGTERM);
      waitpid(xvfb_, nullptr, 0);
      xvfb_ = -1;
    }
  }

  void SetUp() override {
    if (display_.empty()) GTEST_SKIP() << "needs Xvfb, xdotool and the built orvane";
  }
  void TearDown() override {
    if (game_ > 0) {
      kill(game_, SIGKILL);
      waitpid(game_, nullptr, 0);
    }
  }

  std::string x(const std::string& args) {
    return output_of("DISPLAY=" + display_ + " xdotool " + args + " 2>/dev/null");
  }

  // Starts the game in the current directory and waits for its window.
  void start_game() {
    game_ = fork();
    if (game_ == 0) {
      const int out = ::open("game.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, 1);
      dup2(out, 2);
      setenv("DISPLAY", display_.c_str(), 1);
      unsetenv("SDL_VIDEODRIVER");
      execl(kOrvane.c_str(), "orvane", static_cast<char*>(nullptr));
      _exit(127);
    }
    ASSERT_TRUE(wait_until(
        [&] { return !(window_ = x("search --onlyvisible --name '^Orvane$'")).empty(); }, 30s))
        << "no window titled Orvane";
    window_ = window_.substr(0, window_.find('\n'));
  }

  // The game's status once it has ended, or -1 while it still runs.
  int ended_with(std::chrono::milliseconds limit) {
    int status = -1;
    const bool ended = wait_until(
        [&] {
          int raw = 0;
          if (waitpid(game_, &raw, WNOHANG) != game_) return false;
          status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
          return true;
        },
        limit);
    if (ended) game_ = -1;
    return ended ? status : -1;
  }

  // PrintScreen (or the other key that saves it), and the picture it saved.
  std::optional<Picture> screenshot(const char* key = "Print") {
    auto saved = [] {
      std::vector<std::filesystem::path> names;
      for (const auto& entry : std::filesystem::directory_iterator(".")) {
        if (entry.path().extension() == ".png") names.push_back(entry.path());
      }
      return names;
    };
    const size_t before = saved().size();
    x(std::string("key ") + key);
    std::optional<Picture> p;
    wait_until(
        [&] {
          const std::vector<std::filesystem::path> names = saved();
          if (names.size() <= before) return false;
          // The newest name is the highest number.
          p = read_png(*std::max_element(names.begin(), names.end()));
          return p.has_value();
        },
        10s);
    return p;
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

  static inline pid_t xvfb_ = -1;
  static inline std::string display_;
  pid_t game_ = -1;
  std::string window_;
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
