// Pictures of the screen, read back with libpng.

#include "platform/formats/png.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "platform/pc/screen.h"
#include "support/case_names.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using orvane::testing::NamedByFields;

// Pixels lie row after row from the top left, three bytes each, with no padding between rows. at()
// does not check its arguments, so the tests compare the size before they look at pixels.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  Rgb at(int x, int y) const {
    // In a picture 640 wide, the pixel at (2, 1) starts at byte (640 + 2) * 3 = 1926.
    const size_t i =
        (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    return Rgb{rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

bool read_png(const std::string& path, Picture& picture) {
  png_image image;
  // libpng expects the structure cleared and its version set before reading begins.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
  // Beginning the read fills in the file's own format. Replacing it here makes libpng turn palette
  // indexes into RGB bytes, and it must happen before PNG_IMAGE_SIZE, which depends on the format.
  image.format = PNG_FORMAT_RGB;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 asks for tightly packed rows, the layout that at() counts on.
  const bool ok = png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

bool operator==(Rgb a, Rgb b) {
  return a.r == b.r && a.g == b.g && a.b == b.b;
}

struct ModeCase {
  int16_t mode;
  int width, height;
  friend void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << "mode=" << +c.mode << " width=" << c.width << " height=" << c.height;
  }
};

class ScreenPng : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ScreenPng, HasTheModesSizeAndPaletteColours) {
  testing::TempDir dir;
  Screen screen;
  reset_screen(screen, GetParam().mode);
  const auto& palette = mode_palette(GetParam().mode);
  const int colours = screen.info.colours;
  // One pixel of every colour along the top row, the last one in the corner.
  for (int c = 0; c < colours; ++c) screen.pixels[static_cast<size_t>(c)] = static_cast<uint8_t>(c);
  // The bottom right pixel shows that the whole picture was written: a wrong width or a missing
  // row would move it or lose it.
  const size_t corner = screen.pixels.size() - 1;
  screen.pixels[corner] = static_cast<uint8_t>(colours - 1);

  std::string error;
  ASSERT_TRUE(write_screen_png(screen, "shot.png", error)) << error;
  Picture p;
  ASSERT_TRUE(read_png("shot.png", p));
  EXPECT_EQ(p.width, GetParam().width);
  EXPECT_EQ(p.height, GetParam().height);
  for (int c = 0; c < colours; ++c) {
    EXPECT_TRUE(p.at(c, 0) == palette[static_cast<size_t>(c)]) << "colour " << c;
  }
  EXPECT_TRUE(p.at(p.width - 1, p.height - 1) == palette[static_cast<size_t>(colours - 1)]);
  // The middle was not drawn on, so it must show colour 0.
  EXPECT_TRUE(p.at(p.width / 2, p.height / 2) == palette[0]);
}

INSTANTIATE_TEST_SUITE_P(Modes, ScreenPng,
                         ::testing::Values(ModeCase{9, 640, 350}, ModeCase{2, 640, 200},
                                           ModeCase{1, 320, 200}, ModeCase{0, 640, 400}),
                         NamedByFields{});

TEST(ScreenPngColours, AnIndexAboveThePaletteShowsAsTheHighest) {
  testing::TempDir dir;
  Screen screen;
  reset_screen(screen, 2);
  // Index 7 is above the mode's highest colour. The picture must show that highest colour, white,
  // and not fail or read past the palette.
  screen.pixels[0] = 7;
  std::string error;
  ASSERT_TRUE(write_screen_png(screen, "shot.png", error)) << error;
  Picture p;
  ASSERT_TRUE(read_png("shot.png", p));
  EXPECT_TRUE(p.at(0, 0) == (Rgb{0xFF, 0xFF, 0xFF}));
}

// The caller learns of the failure in two ways, both checked here: the false result and a message
// in error.
TEST(ScreenPngColours, AnUnwritablePathIsReported) {
  Screen screen;
  reset_screen(screen, 9);
  std::string error;
  EXPECT_FALSE(write_screen_png(screen, "/no/such/dir/shot.png", error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace orvane
