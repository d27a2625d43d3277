#include "flow/title.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/pc/display.h"
#include "platform/platform.h"
#include "support/fake_device.h"

namespace orvane {
namespace {

struct Letter {
  const char* name;
  const std::vector<float>* x;
  const std::vector<float>* y;
  float shift;  // subtracted from x when drawn
  float box_x1, box_x2;
  float fill_x, fill_y;
};

std::vector<Letter> letters(const TitleOutlines& t) {
  return {{"K", &t.letter1_x, &t.letter1_y, 0, 4.25f, 8.5f, 5.9f, 6.1f},
          {"M", &t.letter2_x, &t.letter2_y, 0, 8.25f, 11.5f, 9.4f, 6.1f},
          {"R", &t.letter3_x, &t.letter3_y, 1.5f, 10.75f, 13.5f, 11.5f, 6.1f}};
}

// Remembers, at every present, which picture the device was shown: the
// screen's generation then.
class PresentRecorder : public testing::FakeDevice {
 public:
  std::vector<uint64_t> shown;
  void present(const Screen& picture, DeviceAnswer& answer) override {
    FakeDevice::present(picture, answer);
    shown.push_back(picture.generation);
  }
};

// The title's letters appear stroke by stroke: the pauses between the
// strokes show the picture as it grows, each time with more of it drawn.
TEST(TitleScreen, EachStrokeIsShownAsItIsDrawn) {
  PresentRecorder device;
  Platform pc{device};
  Game game;
  load_title_outlines(game.title);
  game.loop_calibration = 0.005f;
  ASSERT_EQ(set_display_mode(pc, 9), 0);
  const uint64_t blank = pc.screen.generation;
  show_title_screen(pc, game);
  ASSERT_FALSE(device.shown.empty());
  EXPECT_GT(device.shown.front(), blank);  // the first pause shows the first stroke
  EXPECT_TRUE(std::is_sorted(device.shown.begin(), device.shown.end()));
  std::vector<uint64_t> pictures = device.shown;
  pictures.erase(std::unique(pictures.begin(), pictures.end()), pictures.end());
  // More pictures than the three letters: the strokes of each are seen apart.
  EXPECT_GT(pictures.size(), 20u);
}

TEST(TitleOutlines, EachLetterIsClosedAndInsideItsBox) {
  TitleOutlines t;
  load_title_outlines(t);
  for (const Letter& l : letters(t)) {
    ASSERT_EQ(l.x->size(), l.y->size()) << l.name;
    ASSERT_GE(l.x->size(), 4u) << l.name;
    EXPECT_EQ(l.x->front(), l.x->back()) << l.name;
    EXPECT_EQ(l.y->front(), l.y->back()) << l.name;
    for (size_t i = 0; i < l.x->size(); ++i) {
      EXPECT_GE((*l.x)[i] - l.shift, l.box_x1) << l.name << " point " << i + 1;
      EXPECT_LE((*l.x)[i] - l.shift, l.box_x2) << l.name << " point " << i + 1;
      EXPECT_GE((*l.y)[i], 6) << l.name << " point " << i + 1;
      EXPECT_LE((*l.y)[i], 9) << l.name << " point " << i + 1;
    }
  }
  // The third letter is stored 1.5 to the right of where it is drawn.
  for (float x : t.letter3_x) {
    EXPECT_GE(x, 12.25f);
    EXPECT_LE(x, 15);
  }
}

// Each fill stays inside its letter: it changes only pixels within the
// letter's box, and it changes some. In black and white (mode 2) the panel,
// the outlines and the border colour all draw as white, so each fill point
// lies on its border and the fill changes nothing.
TEST(TitleOutlines, EachFillPointLiesInsideItsLetterInEveryMode) {
  TitleOutlines t;
  load_title_outlines(t);
  for (int16_t mode : {int16_t{9}, int16_t{2}, int16_t{1}}) {
    for (const Letter& l : letters(t)) {
      testing::FakePc f;
      ASSERT_EQ(set_display_mode(f.pc, mode), 0);
      set_world_window(f.pc, -1, -2, 21, 12);
      draw_line(f.pc, 0, -0.2f, 18.25f, 10, 1, LineKind::filled_box);
      plot_point(f.pc, (*l.x)[0] - l.shift, (*l.y)[0], 4);
      for (size_t i = 1; i < l.x->size(); ++i) line_to(f.pc, (*l.x)[i] - l.shift, (*l.y)[i], 4);
      const std::vector<uint8_t> before = f.pc.screen.pixels;
      flood_fill(f.pc, l.fill_x, l.fill_y, 0, 4);

      const int w = f.pc.screen.info.width;
      const int h = f.pc.screen.info.height;
      // The letter's box in pixels, with a pixel to spare.
      const double left = (l.box_x1 + 1.0) / 22 * (w - 1) - 1;
      const double right = (l.box_x2 + 1.0) / 22 * (w - 1) + 1;
      const double top = (12 - 9.0) / 14 * (h - 1) - 1;
      const double bottom = (12 - 6.0) / 14 * (h - 1) + 1;
      int changed = 0;
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          const size_t i = static_cast<size_t>(y * w + x);
          if (before[i] == f.pc.screen.pixels[i]) continue;
          ++changed;
          EXPECT_TRUE(x >= left && x <= right && y >= top && y <= bottom)
              << l.name << " in mode " << mode << " leaks to pixel " << x << "," << y;
          if (::testing::Test::HasFailure()) return;
        }
      }
      if (mode == 2) {
        EXPECT_EQ(changed, 0) << l.name;
      } else {
        EXPECT_GT(changed, 50) << l.name << " in mode " << mode;
      }
    }
  }
}

}  // namespace
}  // namespace orvane
