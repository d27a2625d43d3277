#pragma once
// PrintScreen (or Ctrl+F5, which no desktop takes for itself): the picture
// saved as a PNG file in the current directory under the next free name, at
// the 4:3 shape the player sees. It is scaled as the window scales it, crisp,
// to twice the mode's width: 1280 x 960 for the 640-pixel modes, 640 x 480 for
// mode 1. (The runner's --screen and snap keep the raw picture.)

#include <filesystem>
#include <optional>
#include <string>

#include "platform/pc/screen.h"

namespace orvane {

// orvane-001.png, orvane-002.png, ...: the first of them not in `directory`,
// or none when all 999 are taken.
std::optional<std::filesystem::path> next_screenshot_name(const std::filesystem::path& directory);

// The size of the saved picture: twice the mode's width, 4:3.
struct ScreenshotSize {
  int width, height;
};
ScreenshotSize screenshot_size(const Screen& screen);

// Writes the picture at that size, in 8-bit RGB; false, with the reason in
// `error`, when it cannot.
bool write_screenshot_png(const Screen& screen, const std::string& path, std::string& error);

// The window's title: the game's name, and for a few seconds after a picture
// is saved the name it was saved under, the player's sign that it was.
class WindowTitle {
 public:
  static constexpr const char* game_name = "Orvane";
  static constexpr double saved_name_shown_for = 3;

  const std::string& text() const { return text_; }
  // A picture was saved as `file_name` at `now`, seconds since start.
  void picture_saved(const std::string& file_name, double now);
  // The title as it is at `now`; true when it changed back to the game's name.
  bool update(double now);
  // When the saved name gives way to the game's name again; -1 while none shows.
  double changes_back_at() const { return until_; }

 private:
  std::string text_ = game_name;
  double until_ = -1;
};

}  // namespace orvane
