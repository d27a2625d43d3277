/*
 * Checks that the target outlines and the cross-hair are drawn where view coordinates say, and
 * that erasing takes them off again. Each test starts from a freshly set-up run, draws through the
 * fake PC and reads pixels back at view points. Drawing uses run.picture and erasing uses
 * run.previous_picture, so a test must move the drawn picture across before it erases.
 */
#include "sim/camera_view.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/pc/display.h"
#include "sim/flight.h"
#include "sim/run_setup.h"
#include "sim_support.h"
#include "support/fake_device.h"

namespace orvane {
namespace {

using Points = std::vector<std::pair<float, float>>;

// A run just set up in mode 9, its camera frame on the screen.
class CameraView : public ::testing::Test {
 protected:
  CameraView() {
    run.frame_period = 0.1f;
    set_up_run(f.pc, run, 9);
    // Taken after set-up so that it includes the camera frame; comparing whole screens then also
    // catches stray pixels between the sampled points.
    after_set_up = f.pc.screen.pixels;
  }

  void expect_lit(const Points& points) {
    for (auto [x, y] : points) {
      EXPECT_EQ(view.colour_at(f.pc, x, y), f.pc.screen.info.foreground) << x << ", " << y;
    }
  }
  void expect_dark(const Points& points) {
    for (auto [x, y] : points) EXPECT_EQ(view.colour_at(f.pc, x, y), 0) << x << ", " << y;
  }

  testing::FakePc f;
  testing::ViewPixels view;
  RunState run;
  std::vector<uint8_t> after_set_up;
};

TEST_F(CameraView, TheFirstFramesErasureIsThePointUnderTheCrossHair) {
  update_flight(run);
  ASSERT_EQ(testing::fields_of(run.previous_picture), (std::array<float, 8>{}));
  // The previous picture is all zeros, so both outlines shrink to the point (0, 0); lighting it
  // first gives the erasure something to wipe.
  plot_point(f.pc, 0, 0, default_colour);
  erase_picture(f.pc, run);
  // The centre is wiped, and nothing else changed.
  EXPECT_EQ(f.pc.screen.pixels, after_set_up);

  draw_picture(f.pc, run);
  draw_cross_hair(f.pc);
  expect_lit({{0, 0}, {-0.1f, 0}, {0.1f, 0}, {0, -0.1f}, {0, 0.1f}, {0.05f, 0}, {0, -0.05f}});
  expect_dark({{0.05f, 0.05f}, {-0.05f, -0.05f}});
}

TEST_F(CameraView, DrawsBothOutlinesAndErasesThemInTheNextFrame) {
  const TargetPicture first{-0.6f, -0.4f, 0.2f, 0.4f, -0.5f, -0.2f, -0.3f, 0.0f};
  run.picture = first;
  draw_picture(f.pc, run);
  expect_lit({{-0.6f, -0.4f},
              {0.2f, 0.4f},
              {-0.6f, 0.4f},
              {0.2f, 0.0f},
              {-0.2f, -0.4f},
              {-0.5f, -0.2f},
              {-0.3f, 0.0f},
              {-0.4f, -0.2f},
              {-0.3f, -0.1f}});
  // One point inside the hit square and one between the two outlines: neither shape is filled.
  expect_dark({{-0.4f, -0.1f}, {0.0f, 0.2f}});

  // Stands in for update_flight, which keeps the drawn picture as the previous one before making
  // the next.
  run.previous_picture = first;
  run.picture = TargetPicture{-0.7f, 0.5f, 0.3f, 0.9f, 0.1f, 0.6f, 0.2f, 0.7f};
  erase_picture(f.pc, run);
  EXPECT_EQ(f.pc.screen.pixels, after_set_up);
  draw_picture(f.pc, run);
  expect_lit({{-0.7f, 0.5f}, {0.3f, 0.9f}, {0.1f, 0.6f}, {0.2f, 0.7f}});
  expect_dark({{-0.6f, -0.4f}, {-0.5f, -0.2f}});
}

TEST_F(CameraView, AHitSquareCornerOnTheCentreAndTheCrossHairAreBothDrawn) {
  // The hit square's lower left corner is the centre, so two of its sides run along the
  // cross-hair's arms; shared pixels must stay lit.
  run.picture = TargetPicture{-0.04f, -0.04f, 0.2f, 0.2f, 0.0f, 0.0f, 0.05f, 0.05f};
  draw_picture(f.pc, run);
  draw_cross_hair(f.pc);
  expect_lit({{0.05f, 0.05f},
              {0.05f, 0.0f},
              {0.0f, 0.05f},
              {0.1f, 0.0f},
              {0.0f, -0.1f},
              {-0.1f, 0.0f},
              {0.2f, 0.2f}});
}

TEST_F(CameraView, OutlinesBeyondTheFrameAreDrawnAndTheirErasureCutsIt) {
  // Low and far off: the target area reaches thousands of units beyond the
  // screen, and the hit square surrounds the camera frame.
  run.picture = TargetPicture{-0.5f, -3000.0f, 4000.0f, 0.5f, -1.4f, -1.3f, 1.5f, 1.05f};
  draw_picture(f.pc, run);
  expect_lit({{-0.5f, -1.49f},
              {-0.5f, 0.0f},
              {1.8f, 0.5f},
              {-1.4f, 0.0f},
              {1.5f, -1.3f},
              {0.0f, 1.05f},
              {1.5f, 0.0f}});

  run.previous_picture = run.picture;
  erase_picture(f.pc, run);
  // Where the area's outline crossed the camera frame, the frame now has gaps.
  expect_dark({{-0.5f, -1.0f}, {1.0f, 0.5f}, {-0.5f, 0.0f}, {-1.4f, 0.0f}, {0.0f, 1.05f}});
  // Erasing draws over the frame without restoring it, but only at the crossings, such as x = -0.5
  // on the bottom edge; the rest stays lit.
  expect_lit({{0.0f, -1.0f}, {-1.0f, 0.0f}, {1.0f, 0.0f}, {0.3f, 1.0f}, {-1.0f, 0.5f}});
}

}  // namespace
}  // namespace orvane
