#include "platform/window/screenshot.h"

#include <cstdio>

namespace orvane {

std::optional<std::filesystem::path> next_screenshot_name(const std::filesystem::path& directory) {
  for (int n = 1; n <= 999; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "orvane-%03d.png", n);
    const std::filesystem::path path = directory / name;
    std::error_code ec;
    // A dangling link takes its name too: saving through it would land elsewhere.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return path;
  }
  return std::nullopt;
}

}  // namespace orvane
