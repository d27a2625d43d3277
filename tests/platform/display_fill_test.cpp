// Flood fills on awkward pictures, checked against a plain pixel-by-pixel
// fill of the same picture.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <random>
#include <vector>

#include "platform/pc/display.h"
#include "platform/pc/screen.h"
#include "support/fake_device.h"

namespace orvane {
namespace {

using testing::FakePc;

constexpr int16_t kBorder = 4;
constexpr int16_t kFill = 1;

// What a fill from (x, y) must give: every pixel 4-connected to the seed
// through pixels not of the border colour takes the fill colour.
std::vector<uint8_t> expected_fill(const Screen& s, int x, int y, uint8_t fill, uint8_t border) {
  std::vector<uint8_t> pixels = s.pixels;
  const int w = s.info.width;
  const int h = s.info.height;
  if (pixels[static_cast<size_t>(y * w + x)] == border) return pixels;
  std::vector<bool> seen(pixels.size(), false);
  std::deque<std::pair<int, int>> todo{{x, y}};
  seen[static_cast<size_t>(y * w + x)] = true;
  while (!todo.empty()) {
    const auto [px, py] = todo.front();
    todo.pop_front();
    pixels[static_cast<size_t>(py * w + px)] = fill;
    const std::pair<int, int> next[] = {{px - 1, py}, {px + 1, py}, {px, py - 1}, {px, py + 1}};
    for (const auto& [nx, ny] : next) {
      if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
      const auto i = static_cast<size_t>(ny * w + nx);
      if (seen[i] || s.pixels[i] == border) continue;
      seen[i] = true;
      todo.emplace_back(nx, ny);
    }
  }
  return pixels;
}

// Pictures in the PC's own pixel coordinates (no window set), mode 9.
class FillTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(set_display_mode(f.pc, 9), 0); }

  void line(int x1, int y1, int x2, int y2, int16_t colour = kBorder) {
    draw_line(f.pc, static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
              static_cast<float>(y2), colour, LineKind::line);
  }
  void box(int x1, int y1, int x2, int y2, int16_t colour = kBorder) {
    draw_line(f.pc, static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
              static_cast<float>(y2), colour, LineKind::box);
  }

  // Fills from (x, y) and checks the picture against the plain fill.
  void fill_and_check(int x, int y, int16_t fill = kFill, int16_t border = kBorder) {
    const std::vector<uint8_t> expected =
        expected_fill(f.pc.screen, x, y, static_cast<uint8_t>(fill), static_cast<uint8_t>(border));
    flood_fill(f.pc, static_cast<float>(x), static_cast<float>(y), fill, border);
    const Screen& s = f.pc.screen;
    int wrong = 0;
    for (size_t i = 0; i < expected.size(); ++i) wrong += s.pixels[i] != expected[i] ? 1 : 0;
    EXPECT_EQ(wrong, 0) << "pixels that differ from a plain fill";
  }

  int count(uint8_t colour) const {
    int n = 0;
    for (uint8_t p : f.pc.screen.pixels) n += p == colour ? 1 : 0;
    return n;
  }

  FakePc f;
};

TEST_F(FillTest, ABoxFillsItsInsideOnly) {
  box(100, 50, 200, 150);
  fill_and_check(150, 100);
  EXPECT_EQ(count(kFill), 99 * 99);
  EXPECT_EQ(f.pc.screen.pixel_at(100, 100), kBorder);
  EXPECT_EQ(f.pc.screen.pixel_at(99, 100), 0);
}

TEST_F(FillTest, ASquareSpiralIsFollowedToItsEnd) {
  // A spiral wall with a corridor two pixels wide winding in to the centre.
  int left = 10, top = 10, right = 629, bottom = 339;
  line(left, top, right, top);
  line(left, top, left, top + 3);  // the corridor's closed start
  while (right - left > 8 && bottom - top > 8) {
    line(right, top, right, bottom);
    line(right, bottom, left, bottom);
    line(left, bottom, left, top + 3);
    line(left, top + 3, right - 3, top + 3);
    left += 3;
    top += 3;
    right -= 3;
    bottom -= 3;
  }
  fill_and_check(11, 11);
  EXPECT_GT(count(kFill), 10000);
  EXPECT_EQ(f.pc.screen.pixel_at(0, 0), 0);
}

TEST_F(FillTest, ACombReachesIntoEveryTooth) {
  box(20, 20, 620, 330);
  for (int x = 24; x < 616; x += 4) line(x, 20, x, 300);  // teeth from the top
  for (int x = 26; x < 616; x += 4) line(x, 330, x, 40);  // and from the bottom
  fill_and_check(22, 310);
  EXPECT_EQ(f.pc.screen.pixel_at(25, 21), kFill);
  EXPECT_EQ(f.pc.screen.pixel_at(611, 329), kFill);
}

TEST_F(FillTest, ARegionAlreadyPartlyInTheFillColourIsFilledWholeAndTheFillEnds) {
  box(50, 50, 400, 300);
  box(100, 100, 200, 200, kFill);  // an outline of the fill colour inside
  line(60, 60, 390, 290, kFill);
  draw_line(f.pc, 250, 120, 350, 180, kFill, LineKind::filled_box);
  fill_and_check(300, 250);
  EXPECT_EQ(count(kFill), 349 * 249);
}

TEST_F(FillTest, AFillOfTheColourAlreadyThereEnds) {
  draw_line(f.pc, 0, 0, 639, 349, kFill, LineKind::filled_box);
  box(300, 100, 340, 140);
  fill_and_check(320, 120);
  fill_and_check(5, 5);
  EXPECT_EQ(count(kBorder), 160);
}

TEST_F(FillTest, AnOpenShapeLeaksToTheWholeScreen) {
  box(100, 100, 300, 300);
  line(200, 100, 200, 100, 0);  // a one-pixel gap in the top side
  fill_and_check(200, 200);
  EXPECT_EQ(count(0), 0);
  EXPECT_EQ(count(kBorder), 4 * 200 - 1);
}

TEST_F(FillTest, ASeedOnTheBorderOrOffThePictureFillsNothing) {
  box(100, 100, 300, 300);
  const std::vector<uint8_t> before = f.pc.screen.pixels;
  const uint64_t generation = f.pc.screen.generation;
  flood_fill(f.pc, 100, 200, kFill, kBorder);
  flood_fill(f.pc, -5, 200, kFill, kBorder);
  flood_fill(f.pc, 200, 1e9f, kFill, kBorder);
  EXPECT_EQ(f.pc.screen.pixels, before);
  EXPECT_EQ(f.pc.screen.generation, generation);
}

TEST_F(FillTest, ANoisyPictureOfEveryColourIsFilledLikeAPlainFill) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> colour(0, 15);
  for (uint8_t& p : f.pc.screen.pixels) {
    const int c = colour(random);
    p = static_cast<uint8_t>(c < 5 ? kBorder : c);  // about a third border
  }
  f.pc.screen.pixels[static_cast<size_t>(175 * 640 + 320)] = 9;
  fill_and_check(320, 175, kFill, kBorder);
  f.pc.screen.pixels[static_cast<size_t>(10 * 640 + 10)] = 2;
  fill_and_check(10, 10, 15, 15);  // the border colour appears as noise too
}

TEST_F(FillTest, TheFillDrawsInTheRequestedColoursOfTheMode) {
  FakePc g;
  ASSERT_EQ(set_display_mode(g.pc, 1), 0);
  set_world_window(g.pc, 0, 0, 10, 10);
  draw_line(g.pc, 2, 2, 8, 8, -1, LineKind::box);
  flood_fill(g.pc, 5, 5, 2, -1);  // border -1 is the default colour 3
  const Screen& s = g.pc.screen;
  EXPECT_EQ(s.pixel_at(160, 100), 2);
  EXPECT_EQ(s.pixel_at(10, 10), 0);
}

}  // namespace
}  // namespace orvane
