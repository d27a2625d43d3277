/*
 * Converts the screen's colour indices into an indexed PNG through libpng's simplified interface.
 * The mode's palette becomes the colour map, and the pixels are copied so that they can be limited
 * to it without changing the screen.
 */
#include "platform/formats/png.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace orvane {

bool write_screen_png(const Screen& screen, const std::string& path, std::string& error) {
  const std::span<const Rgb> palette = mode_palette(screen.info.mode);
  // A pixel is one byte, so at most 256 colours can be addressed.
  const auto colours = static_cast<int>(std::min<size_t>(palette.size(), 256));
  std::vector<png_byte> colour_map;
  for (int i = 0; i < colours; ++i) {
    const Rgb& c = palette[static_cast<size_t>(i)];
    colour_map.insert(colour_map.end(), {c.r, c.g, c.b});
  }
  // An index beyond the palette is drawn as its highest colour, as the
  // adapter does.
  std::vector<png_byte> pixels(screen.pixels.begin(), screen.pixels.end());
  // With 4 colours, an index of 7 becomes 3.
  for (png_byte& p : pixels) p = static_cast<png_byte>(std::min<int>(p, colours - 1));

  png_image image;
  // libpng requires the structure to be zeroed and its version set before use.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(screen.info.width);
  image.height = static_cast<png_uint_32>(screen.info.height);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = static_cast<png_uint_32>(colours);
  if (png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), screen.info.width,
                              colour_map.data()) == 0) {
    // The message lives inside the local `image`, so it is copied out before returning.
    error = image.message;
    png_image_free(&image);
    return false;
  }
  png_image_free(&image);
  return true;
}

}  // namespace orvane
