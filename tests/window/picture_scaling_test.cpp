/*
 * Checks the arithmetic that scales a picture of palette indices into a 4:3 area of a window. The
 * tests follow the way the data takes: the area is found first, then the geometry built on it,
 * then the source pixels and weights behind each destination pixel, and last the mixed colours
 * written out. Drawing goes into a plain vector of pixels, so no display is opened. The closing
 * tests map a changed picture rectangle to the window rectangle it reaches, and hold a partial
 * redraw against a whole one.
 */
#include "platform/devices/window/picture_scaling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <random>
#include <vector>

#include "support/case_names.h"

namespace orvane {
namespace {

using orvane::testing::NamedByFields;

// Compares edge by edge. The x1 and y1 edges lie one past the last pixel, so a width is x1 - x0
// and two touching rectangles share an edge value.
bool same_rect(PixelRect a, PixelRect b) {
  return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

// ---- The 4:3 area and its letterbox ----------------------------------------------

struct AreaCase {
  int window_width, window_height;
  PixelRect area;
  friend void PrintTo(const AreaCase& c, std::ostream* os) {
    *os << "window_width=" << c.window_width << " window_height=" << c.window_height;
  }
};

class PictureArea : public ::testing::TestWithParam<AreaCase> {};

TEST_P(PictureArea, IsTheLargestCentred4To3Rectangle) {
  const AreaCase& c = GetParam();
  const PixelRect a = picture_area(c.window_width, c.window_height);
  EXPECT_TRUE(same_rect(a, c.area)) << a.x0 << "," << a.y0 << " " << a.x1 << "," << a.y1;
}

// In 1001x600 the area is 800 wide, which leaves 201 columns: 100 go left and 101 right. 801x601
// gets no bars, because 601 rows ask for 801.33 columns and the window is less than one pixel
// short of that.
INSTANTIATE_TEST_SUITE_P(
    Windows, PictureArea,
    ::testing::Values(AreaCase{800, 600, {0, 0, 800, 600}},        // exactly 4:3
                      AreaCase{1920, 1080, {240, 0, 1680, 1080}},  // wide: bars left and right
                      AreaCase{1000, 1000, {0, 125, 1000, 875}},   // tall: bars above and below
                      AreaCase{1088, 816, {0, 0, 1088, 816}},
                      AreaCase{1001, 600, {100, 0, 900, 600}},  // the odd pixel goes right
                      AreaCase{801, 601, {0, 0, 801, 601}}),
    NamedByFields{});  // within a pixel of 4:3

// ---- The whole factor ---------------------------------------------------------------

TEST(WholeFactor, IsTheLeastThatReachesTheDestination) {
  // The factor is the quotient rounded up and never below 1: 816 / 350 is 2.33 and gives 3, while
  // 1080 / 200 is 5.4 and gives 6. One pixel over an exact fit, 641 for 640, already takes the
  // next factor.
  EXPECT_EQ(whole_factor(640, 640), 1);
  EXPECT_EQ(whole_factor(640, 641), 2);
  EXPECT_EQ(whole_factor(350, 816), 3);
  EXPECT_EQ(whole_factor(200, 1080), 6);
  EXPECT_EQ(whole_factor(320, 1280), 4);
  EXPECT_EQ(whole_factor(640, 300), 1);  // a small window only scales down
}

struct ModeCase {
  const char* name;
  int width, height;    // the mode's picture
  double pixel_aspect;  // how much taller than wide a pixel looks
  friend void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << "name=" << ::testing::PrintToString(c.name) << " width=" << c.width
        << " height=" << c.height << " pixel_aspect=" << c.pixel_aspect;
  }
};

class EveryMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(EveryMode, FillsTheSame4To3AreaWithItsPixelShape) {
  // The three windows are one of exactly 4:3, one that is too wide and one that is too tall, so
  // the pixel shape is checked with no bars, with side bars and with bars above and below.
  const ModeCase& m = GetParam();
  for (const auto& [w, h] : {std::pair{1088, 816}, std::pair{1920, 1080}, std::pair{700, 900}}) {
    const ScaleGeometry g = scale_geometry(m.width, m.height, w, h);
    EXPECT_TRUE(same_rect(g.area, picture_area(w, h)));
    // The shape follows from the area alone. For 320x200 in 1088x816 a pixel is 3.4 wide and 4.08
    // tall, a ratio of 1.2. The tolerance of 0.01 leaves room for an area rounded to whole pixels.
    const double pixel_w = double(g.area.x1 - g.area.x0) / m.width;
    const double pixel_h = double(g.area.y1 - g.area.y0) / m.height;
    EXPECT_NEAR(pixel_h / pixel_w, m.pixel_aspect, 0.01) << w << "x" << h;
    EXPECT_EQ(g.factor_x, whole_factor(m.width, g.area.x1 - g.area.x0));
    EXPECT_EQ(g.factor_y, whole_factor(m.height, g.area.y1 - g.area.y0));
  }
}

// Every picture row (and column) comes out equally thick: the weight the
// smooth step gives each source pixel, summed over the destination, is the
// same for all of them but the two at the edges.
TEST_P(EveryMode, GivesEveryRowAndColumnTheSameThickness) {
  const ModeCase& m = GetParam();
  for (const int destination : {816, 1080, 1440, 960}) {
    for (const int source : {m.width, m.height}) {
      const std::vector<AxisSample> samples = axis_samples(source, destination);
      std::vector<double> thickness(static_cast<size_t>(source), 0);
      for (const AxisSample& s : samples) {
        // Each destination pixel hands out exactly one unit of thickness, split between its two
        // source pixels in 256ths. A weight of 64 gives 0.75 to the first and 0.25 to the second.
        thickness[static_cast<size_t>(s.first)] += (256 - s.weight) / 256.0;
        thickness[static_cast<size_t>(s.second)] += s.weight / 256.0;
      }
      const double ideal = double(destination) / source;
      // The loop leaves out the first and last source pixel, which have a neighbour on one side
      // only. For 350 on 816 every pixel between them must come within 0.3 of 2.33.
      for (size_t i = 1; i + 1 < thickness.size(); ++i) {
        // A nearest-pixel scale alone is half a window pixel off or worse
        // wherever the factor is not whole.
        ASSERT_NEAR(thickness[i], ideal, 0.3) << source << " on " << destination << ", " << i;
      }
    }
  }
}

// GoogleTest accepts only letters, digits and underscores in these names and wants each one
// unique, so a new mode needs a name of that kind.
INSTANTIATE_TEST_SUITE_P(Modes, EveryMode,
                         ::testing::Values(ModeCase{"Colour640x350", 640, 350, 640.0 / 350 * 0.75},
                                           ModeCase{"HighRes640x200", 640, 200, 2.4},
                                           ModeCase{"MediumRes320x200", 320, 200, 1.2},
                                           ModeCase{"Text640x400", 640, 400, 1.2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AxisSamples, AnExactMultipleIsPureNearestPixels) {
  const std::vector<AxisSample> samples = axis_samples(320, 960);
  ASSERT_EQ(samples.size(), 960u);
  for (size_t u = 0; u < samples.size(); ++u) {
    // With a factor of exactly 3, destination pixels 0 to 2 show source pixel 0, pixels 3 to 5
    // show pixel 1, and so on. Any weight above zero would blur an edge that can be sharp.
    EXPECT_EQ(samples[u].first, static_cast<int>(u / 3));
    EXPECT_EQ(samples[u].weight, 0u);
  }
}

TEST(AxisSamples, MixOnlyNeighboursAndStayInsideThePicture) {
  for (const auto& [source, destination] :
       {std::pair{350, 816}, std::pair{200, 1080}, std::pair{640, 500}, std::pair{400, 1017}}) {
    const std::vector<AxisSample> samples = axis_samples(source, destination);
    // Carries the last source index from sample to sample, so that the samples are shown never to
    // step backwards along the axis.
    int previous = 0;
    for (const AxisSample& s : samples) {
      EXPECT_GE(s.first, previous);
      EXPECT_TRUE(s.second == s.first || s.second == s.first + 1);
      // A weight of zero must come with second equal to first, so a sample that mixes nothing
      // names no other pixel. A weight of 256 is ruled out as well: it would be the second pixel
      // alone.
      EXPECT_TRUE(s.weight > 0 || s.second == s.first);
      EXPECT_LT(s.weight, 256u);
      EXPECT_LT(s.second, source);
      previous = s.first;
    }
    EXPECT_EQ(samples.front().first, 0);
    EXPECT_EQ(samples.back().second, source - 1);
  }
}

// ---- Drawing -------------------------------------------------------------------------

constexpr uint32_t black = 0x000000, white = 0xFFFFFF, kRed = 0xAA0000, kBlue = 0x0000AA;

std::vector<uint32_t> test_colours() {
  // The table has 256 entries so that any byte in a picture is a valid index. Indices not set
  // below come out white, among them the 2 that the redraw test draws at random.
  std::vector<uint32_t> colours(256, white);
  colours[0] = black;
  colours[1] = kBlue;
  colours[4] = kRed;
  return colours;
}

struct Window {
  int width, height;
  std::vector<uint32_t> pixels;
  Window(int w, int h, uint32_t fill = 0x123456)
      : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}
  uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// The last argument of scale_picture is the row length in pixels, not bytes. The rectangle is in
// window coordinates and limits what is written.
void draw(const ScaleGeometry& g, const std::vector<uint8_t>& picture, PixelRect where, Window& w) {
  const std::vector<uint32_t> colours = test_colours();
  scale_picture(g, picture.data(), colours.data(), where, w.pixels.data(), size_t(w.width));
}

TEST(MixPixels, MixesEachChannelByItsWeight) {
  EXPECT_EQ(mix_pixels(0x10203040, 0x90A0B0C0, 0), 0x10203040u);
  // Fractions are cut off, not rounded: 255 * 128 / 256 is 127.5 and gives 7F. The top byte is
  // mixed like the other three.
  EXPECT_EQ(mix_pixels(0x00000000, 0xFF00FF00, 128), 0x7F007F00u);
  EXPECT_EQ(mix_pixels(0x00FF0000, 0x000000FF, 64), 0x00BF003Fu);
}

TEST(ScalePicture, FillsTheAreaAndLeavesTheBarsAlone) {
  // The area is 800x600 at columns 100 to 899. The picture is one colour throughout, so mixing
  // neighbours cannot change it and every pixel inside must be pure red.
  const ScaleGeometry g = scale_geometry(640, 350, 1000, 600);
  std::vector<uint8_t> picture(640 * 350, 4);
  Window w(1000, 600);
  draw(g, picture, g.area, w);
  for (int y = 0; y < 600; y += 7) {
    for (int x = 0; x < 1000; x += 3) {
      const bool inside = x >= g.area.x0 && x < g.area.x1;
      EXPECT_EQ(w.at(x, y), inside ? kRed : 0x123456u) << x << "," << y;
    }
  }
}

TEST(ScalePicture, KeepsAPixelCrispWhereTheFactorIsWhole) {
  // 320 x 200 on 1280 x 960: across exactly 4, down 200 -> 1000 -> 960.
  const ScaleGeometry g = scale_geometry(320, 200, 1280, 960);
  std::vector<uint8_t> picture(320 * 200, 0);
  picture[100 * 320 + 10] = 1;
  Window w(1280, 960);
  draw(g, picture, g.area, w);
  // The centre of picture row 100 is at 100.5 * 4.8 = 482.4, so window row 482 is well inside the
  // pixel, clear of any mixing at its upper and lower edges.
  const int middle = (100 * 960 + 480) / 200;  // the row of the pixel's centre
  EXPECT_EQ(w.at(39, middle), black);
  for (int x = 40; x < 44; ++x) EXPECT_EQ(w.at(x, middle), kBlue);
  EXPECT_EQ(w.at(44, middle), black);
  // Down, the pixel covers 4.8 rows: four of pure blue at least.
  int blue_rows = 0;
  for (int y = middle - 6; y <= middle + 6; ++y) blue_rows += w.at(41, y) == kBlue;
  EXPECT_GE(blue_rows, 4);
  EXPECT_LE(blue_rows, 5);
}

// Redrawing only the destination of a changed rectangle gives the same
// window as redrawing the whole picture.
TEST(DestinationOf, RedrawingItMatchesAWholeRedraw) {
  // A fixed seed makes each run draw the same pictures and rectangles, so a failing round can be
  // repeated.
  std::mt19937 random(7);
  struct Setup {
    int pw, ph, ww, wh;
  };
  for (const Setup s : {Setup{640, 350, 900, 675}, Setup{320, 200, 1000, 700},
                        Setup{640, 200, 700, 900}, Setup{640, 400, 500, 375}}) {
    const ScaleGeometry g = scale_geometry(s.pw, s.ph, s.ww, s.wh);
    std::vector<uint8_t> picture(size_t(s.pw) * size_t(s.ph));
    for (uint8_t& p : picture) p = static_cast<uint8_t>(random() % 2 ? 4 : 0);
    // This window is kept through all six rounds, so an error left by one partial redraw is still
    // there to be found in the next. The whole redraw starts from a new window with the same fill,
    // which keeps the bars equal.
    Window partial(s.ww, s.wh, 0);
    draw(g, picture, g.area, partial);
    for (int round = 0; round < 6; ++round) {
      PixelRect changed;
      changed.x0 = int(random() % unsigned(s.pw));
      changed.y0 = int(random() % unsigned(s.ph));
      changed.x1 = changed.x0 + 1 + int(random() % 40u);
      changed.y1 = changed.y0 + 1 + int(random() % 40u);
      changed.x1 = std::min(changed.x1, s.pw);
      changed.y1 = std::min(changed.y1, s.ph);
      for (int y = changed.y0; y < changed.y1; ++y) {
        for (int x = changed.x0; x < changed.x1; ++x) {
          picture[size_t(y) * size_t(s.pw) + size_t(x)] = static_cast<uint8_t>(random() % 3);
        }
      }
      const PixelRect d = destination_of(g, changed);
      draw(g, picture, d, partial);
      Window whole(s.ww, s.wh, 0);
      draw(g, picture, g.area, whole);
      ASSERT_EQ(partial.pixels, whole.pixels) << s.pw << "x" << s.ph << " round " << round;
    }
  }
}

TEST(DestinationOf, ReachesOnlyAPixelsWidthBeyondTheChange) {
  const ScaleGeometry g = scale_geometry(640, 350, 1088, 816);
  const PixelRect d = destination_of(g, PixelRect{100, 100, 110, 120});
  // Here the area is the entire window, so no letterbox offset enters. Across, the scale is 1.7:
  // the change starts at 170 and ends at 187, and the result may reach from 167 to 190.
  const double sx = 1088.0 / 640, sy = 816.0 / 350;
  // Where the change lies once scaled, then a pixel more at each side at most.
  EXPECT_LE(d.x0, int(100 * sx));
  EXPECT_GE(d.x0, int(99 * sx) - 1);
  EXPECT_GE(d.x1, int(std::ceil(110 * sx)));
  EXPECT_LE(d.x1, int(std::ceil(111 * sx)) + 1);
  EXPECT_LE(d.y0, int(100 * sy));
  EXPECT_GE(d.y0, int(99 * sy) - 1);
  EXPECT_GE(d.y1, int(std::ceil(120 * sy)));
  EXPECT_LE(d.y1, int(std::ceil(121 * sy)) + 1);
}

TEST(DestinationOf, IsShiftedIntoTheLetterboxAndClipped) {
  const ScaleGeometry g = scale_geometry(320, 200, 1920, 1080);  // area x 240..1680
  // The rectangle overhangs the 320x200 picture on all sides and must be cut to it. The last two
  // cases, one without width and one right of column 320, must come out empty.
  const PixelRect whole = destination_of(g, PixelRect{-5, -5, 400, 300});
  EXPECT_TRUE(same_rect(whole, g.area));
  const PixelRect corner = destination_of(g, PixelRect{0, 0, 1, 1});
  EXPECT_EQ(corner.x0, 240);
  EXPECT_EQ(corner.y0, 0);
  EXPECT_TRUE(destination_of(g, PixelRect{10, 10, 10, 20}).empty());
  EXPECT_TRUE(destination_of(g, PixelRect{330, 0, 340, 10}).empty());
}

}  // namespace
}  // namespace orvane
