#include "platform/devices/window/screenshot.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/devices/window/picture_scaling.h"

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

ScreenshotSize screenshot_size(const Screen& screen) {
  const int width = 2 * screen.info.width;
  return {width, width * 3 / 4};
}

bool write_screenshot_png(const Screen& screen, const std::string& path, std::string& error) {
  const ScreenshotSize size = screenshot_size(screen);
  const ScaleGeometry geometry =
      scale_geometry(screen.info.width, screen.info.height, size.width, size.height);
  // Each colour as the bytes R, G, B, A in memory, so the mixed pixels read
  // back as RGBA.
  const std::span<const Rgb> palette = mode_palette(screen.info.mode);
  std::vector<uint32_t> colours(256);
  for (size_t i = 0; i < colours.size(); ++i) {
    // Indices above the mode's highest colour show as the highest.
    const Rgb c = palette[std::min(i, palette.size() - 1)];
    const uint8_t bytes[4] = {c.r, c.g, c.b, 0xFF};
    std::memcpy(&colours[i], bytes, sizeof bytes);
  }
  std::vector<uint32_t> pixels(static_cast<size_t>(size.width) * static_cast<size_t>(size.height));
  scale_picture(geometry, screen.pixels.data(), colours.data(), geometry.area, pixels.data(),
                static_cast<size_t>(size.width));

  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(size.width);
  image.height = static_cast<png_uint_32>(size.height);
  // Written without its alpha: every pixel is opaque.
  std::vector<png_byte> rgb;
  rgb.reserve(pixels.size() * 3);
  for (const uint32_t p : pixels) {
    uint8_t bytes[4];
    std::memcpy(bytes, &p, sizeof bytes);
    rgb.insert(rgb.end(), {bytes[0], bytes[1], bytes[2]});
  }
  image.format = PNG_FORMAT_RGB;
  if (png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), size.width * 3, nullptr) == 0) {
    error = image.message;
    png_image_free(&image);
    return false;
  }
  png_image_free(&image);
  return true;
}

void WindowTitle::picture_saved(const std::string& file_name, double now) {
  text_ = std::string(game_name) + " - saved " + file_name;
  until_ = now + saved_name_shown_for;
}

bool WindowTitle::update(double now) {
  if (until_ < 0 || now < until_) return false;
  text_ = game_name;
  until_ = -1;
  return true;
}

}  // namespace orvane
