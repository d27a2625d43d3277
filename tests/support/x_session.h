#pragma once
// The built game in a real window on its own X server: Xvfb started once for
// a suite (on the display it picks), the game started in the current
// directory with its output in game.out, keys typed with xdotool, the
// pictures it saves with PrintScreen read back, its exit status.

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

namespace orvane::testing {

inline bool on_path(const char* program) {
  const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// Runs a shell command; its standard output, trailing newline cut.
inline std::string output_of(const std::string& command) {
  std::string text;
  if (std::FILE* p = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p)) text += buffer;
    pclose(p);
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// The limits the tests give are generous: the title's pauses are counted,
// and on a loaded machine (the whole suite at once on two cores, or under
// the sanitizers) the count can take several times its tenth of a second.
inline bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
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

// A saved picture, once it is whole.
inline std::optional<Picture> read_png(const std::filesystem::path& path) {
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

// The pictures in a folder, by name: the newest is the highest number.
inline std::vector<std::filesystem::path> pictures_in(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".png") names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class XSessionTest : public ::testing::Test {
 protected:
  // Starts Xvfb with a screen of this size ("1024x768x24"), if Xvfb and
  // xdotool are there; display_ stays empty otherwise.
  static void start_x_server(const char* screen) {
    if (!on_path("Xvfb") || !on_path("xdotool")) return;
    // A display of its own, away from the low numbers every X server tries
    // first: a display another suite's server is just leaving can lose its
    // socket to that server's shutdown. A display already taken makes Xvfb
    // end at once, and the next one is tried.
    const int first = 100 + static_cast<int>(getpid() % 800);
    for (int n = first; n < first + 40 && display_.empty(); ++n) {
      int pipe_fds[2];
      if (pipe(pipe_fds) != 0) return;
      const std::string display = ":" + std::to_string(n);
      xvfb_ = fork();
      if (xvfb_ == 0) {
        close(pipe_fds[0]);
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        const std::string fd = std::to_string(pipe_fds[1]);
        execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0", screen,
               "-nolisten", "tcp", static_cast<char*>(nullptr));
        _exit(127);
      }
      close(pipe_fds[1]);
      // Xvfb writes the display's number once it is ready, or ends without.
      std::string number;
      char c;
      while (read(pipe_fds[0], &c, 1) == 1 && c != '\n') number += c;
      close(pipe_fds[0]);
      if (!number.empty()) {
        display_ = ":" + number;
      } else {
        waitpid(xvfb_, nullptr, 0);
        xvfb_ = -1;
      }
    }
  }
  static void TearDownTestSuite() {
    if (xvfb_ > 0) {
      kill(xvfb_, SIGTERM);
      waitpid(xvfb_, nullptr, 0);
      xvfb_ = -1;
    }
  }

  void TearDown() override {
    if (game_ > 0) {
      kill(game_, SIGKILL);
      waitpid(game_, nullptr, 0);
    }
  }

  // xdotool on the test's display: its output, or its exit status.
  std::string x_output(const std::string& args) {
    return output_of("DISPLAY=" + display_ + " xdotool " + args + " 2>/dev/null");
  }
  int x_status(const std::string& args) {
    const std::string command = "DISPLAY=" + display_ + " xdotool " + args + " >/dev/null 2>&1";
    return std::system(command.c_str());
  }

  // Starts `program` with these arguments in the current directory, and
  // waits for its window.
  void start_game(const std::filesystem::path& program, const std::vector<std::string>& args = {}) {
    game_ = fork();
    if (game_ == 0) {
      const int out = ::open("game.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, 1);
      dup2(out, 2);
      setenv("DISPLAY", display_.c_str(), 1);
      unsetenv("SDL_VIDEODRIVER");
      std::vector<char*> argv{const_cast<char*>("orvane")};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    ASSERT_TRUE(wait_until(
        [&] { return !(window_ = x_output("search --onlyvisible --name '^Orvane$'")).empty(); },
        std::chrono::seconds(30)))
        << "no window titled Orvane\n"
        << read_file("game.out");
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

  // The picture the game saves next in the current directory, once it is
  // written whole; `before` is how many there were.
  std::optional<Picture> picture_after(size_t before) {
    std::optional<Picture> p;
    wait_until(
        [&] {
          const std::vector<std::filesystem::path> names = pictures_in(".");
          return names.size() > before && (p = read_png(names.back())).has_value();
        },
        std::chrono::seconds(10));
    return p;
  }

  static inline pid_t xvfb_ = -1;
  static inline std::string display_;
  pid_t game_ = -1;
  std::string window_;  // the game's window, as xdotool names it
};

}  // namespace orvane::testing
