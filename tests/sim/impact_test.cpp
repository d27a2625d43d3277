/*
 * Checks how a run ends, in two layers. A parameterised suite hands impact_verdict bare pictures
 * to pin down the edges of the hit square around the view's origin. A fixture then sets up a run
 * on a fake platform and calls assess_impact, looking at the pixels it leaves on the screen and at
 * the verdict it stores in the run, which has to outlast the set-up of the next run.
 */
#include "sim/impact.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/pc/display.h"
#include "sim/run_setup.h"
#include "sim/steering.h"
#include "sim_support.h"
#include "support/case_names.h"
#include "support/fake_device.h"

namespace orvane {
namespace {

using orvane::testing::NamedByFields;

struct VerdictCase {
  float hit_x1, hit_y1;
  float view_scale;
  const char* verdict;
  friend void PrintTo(const VerdictCase& c, std::ostream* os) {
    *os << "hit_x1=" << c.hit_x1 << " hit_y1=" << c.hit_y1 << " view_scale=" << c.view_scale
        << " verdict=" << ::testing::PrintToString(c.verdict);
  }
};

class ImpactVerdict : public ::testing::TestWithParam<VerdictCase> {};

// A hit means that the origin lies in the square running from the first corner towards larger x
// and y, so both coordinates must be between minus the side and 0. At scale 0.5 the side is 0.5 x
// 10 = 5: a corner at -5 puts the far edge on 0, a hit, and one at -5.01 puts it at -0.01, a miss.
TEST_P(ImpactVerdict, CountsTheHitSquareBordersIncluded) {
  TargetPicture picture;
  picture.hit_x1 = GetParam().hit_x1;
  picture.hit_y1 = GetParam().hit_y1;
  // The far corner is not consulted.
  picture.hit_x2 = 1000;
  picture.hit_y2 = -1000;
  EXPECT_STREQ(impact_verdict(picture, GetParam().view_scale, 10), GetParam().verdict);
}

INSTANTIATE_TEST_SUITE_P(
    Corners, ImpactVerdict,
    ::testing::Values(VerdictCase{0, 0, 1, "HIT"},           // on the first corner
                      VerdictCase{-10, -10, 1, "HIT"},       // on the opposite corner
                      VerdictCase{-3.5f, -7.25f, 1, "HIT"},  // inside
                      VerdictCase{0, -10, 1, "HIT"}, VerdictCase{-10, 0, 1, "HIT"},
                      VerdictCase{0.001f, -5, 1, "MISS"}, VerdictCase{-10.001f, -5, 1, "MISS"},
                      VerdictCase{-5, 0.001f, 1, "MISS"}, VerdictCase{-5, -10.001f, 1, "MISS"},
                      // Inside the target area, beside the hit square.
                      VerdictCase{-40, -30, 1, "MISS"}, VerdictCase{25, -5, 1, "MISS"},
                      // The square's side in the picture is view_scale x hit_size.
                      VerdictCase{-5, -5, 0.5f, "HIT"}, VerdictCase{-5.01f, -2, 0.5f, "MISS"}),
    NamedByFields{});

class AssessImpact : public ::testing::Test {
 protected:
  AssessImpact() {
    run.frame_period = 0.1f;
    set_up_run(f.pc, run, 9);
    run.view_scale = 1;
  }
  testing::FakePc f;
  // Uses mode 9 by default, which must match the mode passed to set_up_run, as its pixel indexes
  // hold only for a screen of the same mode.
  testing::ViewPixels view;
  RunState run;
};

TEST_F(AssessImpact, FillsTheCameraFrameAndLeavesTheVerdict) {
  // The last drawn picture reaches beyond the frame; it is not erased first.
  run.previous_picture = TargetPicture{-1.5f, -0.5f, 0.5f, 0.5f, -1.3f, -0.3f, -1.2f, -0.2f};
  // The box's left edge, x = -1.5, is outside the camera frame; the lit check below needs it to
  // survive the fill.
  draw_line(f.pc, -1.5f, -0.5f, 0.5f, 0.5f, default_colour, LineKind::box);
  run.picture.hit_x1 = -4;
  run.picture.hit_y1 = -6;
  assess_impact(f.pc, run);
  EXPECT_EQ(run.assessment, "HIT");
  for (auto [x, y] : {std::pair{0.0f, 0.0f},
                      {0.5f, -0.5f},
                      {-0.99f, 0.99f},
                      {0.7f, 0.2f},
                      {1.0f, 1.0f},
                      {-1.0f, -1.0f}}) {
    EXPECT_EQ(view.colour_at(f.pc, x, y), f.pc.screen.info.foreground) << x << ", " << y;
  }
  EXPECT_TRUE(view.lit(f.pc, -1.5f, 0.0f));
  for (auto [x, y] : {std::pair{1.2f, 0.0f}, {0.0f, 1.05f}, {0.0f, -1.2f}, {-1.6f, 0.8f}}) {
    EXPECT_FALSE(view.lit(f.pc, x, y)) << x << ", " << y;
  }

  // The square now starts to the right of the origin, so the stored HIT must be replaced.
  run.picture.hit_x1 = 0.5f;
  assess_impact(f.pc, run);
  EXPECT_EQ(run.assessment, "MISS");
}

TEST_F(AssessImpact, AnAbandonedRunKeepsTheLastVerdict) {
  run.picture.hit_x1 = -10.001f;
  assess_impact(f.pc, run);
  ASSERT_EQ(run.assessment, "MISS");

  // This second run never reaches assess_impact, so the MISS found at the end can only be the
  // first run's.
  set_up_run(f.pc, run, 9);
  f.device.type("\x1b");
  read_steering(f.pc, run);
  ASSERT_EQ(run.escape_pressed, true_flag);
  EXPECT_EQ(run.assessment, "MISS");
}

}  // namespace
}  // namespace orvane
