/*
 * Decodes the PNG built into the program to RGBA pixels, wraps them in a temporary SDL surface and
 * hands that to the window.
 */
#include "platform/devices/window/window_icon.h"

#include <SDL.h>
#include <png.h>

#include <cstring>
#include <vector>

namespace orvane {

bool set_window_icon(SDL_Window* window) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, window_icon_png, window_icon_png_size))
    return false;
  // Set before the buffer is sized: PNG_IMAGE_SIZE depends on it, and libpng converts to it.
  image.format = PNG_FORMAT_RGBA;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  const auto width = static_cast<int>(image.width);
  const auto height = static_cast<int>(image.height);
  // The surface borrows the vector's memory, so pixels must outlive it.
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), width, height, 32,
                                                         width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!icon) return false;
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
  return true;
}

}  // namespace orvane
