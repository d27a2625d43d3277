// The display adapter's modes and colours, the world window, and lines and
// boxes with end points anywhere.

#include "platform/pc/display.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <set>

#include "platform/pc/adapter.h"
#include "platform/pc/display_modes.h"
#include "platform/pc/screen.h"
#include "support/case_names.h"
#include "support/fake_device.h"

namespace orvane {
namespace {

using orvane::testing::NamedBy;
using orvane::testing::NamedByFields;

using testing::FakePc;

// Drives the display functions on a fake PC and then reads the Screen they leave: its pixels, its
// text, the mode's data, the changed rectangle and the generation counter. Graphics tests set a
// mode first, then a world window if they need one, because both decide where a coordinate lands
// and which colour is drawn. Expected positions are worked out here from the window's corners,
// apart from the code under test. Suites with parameters repeat one check over several modes,
// adapters, widths or colours. Where a call must have no visible effect, an unchanged generation
// shows that the device has nothing new to present.
int count_colour(const Screen& s, uint8_t colour) {
  int n = 0;
  for (uint8_t p : s.pixels) n += p == colour ? 1 : 0;
  return n;
}

// The picture rows that hold anything but the background.
std::set<int> inked_rows(const Screen& s) {
  // A set keeps each row once, so its size is the number of rows with ink, however many pixels a
  // row holds.
  std::set<int> rows;
  for (int y = 0; y < s.info.height; ++y) {
    for (int x = 0; x < s.info.width; ++x) {
      if (s.pixel_at(x, y) != 0) rows.insert(y);
    }
  }
  return rows;
}

// Where the run window puts a world y, as a real row position.
double run_window_row(const Screen& s, double y) {
  // The run window spans y from -1.5 to 1.1, a height of 2.6, and row 0 is the top. In mode 9, y =
  // 0.5 gives 0.6 / 2.6 * 349 = 80.54, so callers allow half a row for rounding.
  return (1.1 - y) / 2.6 * (s.info.height - 1);
}

// ---- Modes --------------------------------------------------------------------

struct ModeCase {
  int16_t mode;
  int width, height, text_columns, cell_height;
  uint8_t foreground;
  size_t palette_size;
  // The unary plus turns the uint8_t foreground into an int, which prints as a number and not as a
  // character.
  friend void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << "mode=" << +c.mode << " width=" << c.width << " height=" << c.height
        << " text_columns=" << c.text_columns << " cell_height=" << c.cell_height
        << " foreground=" << +c.foreground << " palette_size=" << c.palette_size;
  }
};

class ModeTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ModeTest, PictureTextAndPaletteFollowTheMode) {
  const ModeCase& m = GetParam();
  FakePc f;
  ASSERT_EQ(set_display_mode(f.pc, m.mode), 0);
  const Screen& s = f.pc.screen;
  EXPECT_EQ(s.info.mode, m.mode);
  EXPECT_EQ(s.info.width, m.width);
  EXPECT_EQ(s.info.height, m.height);
  EXPECT_EQ(s.info.text_columns, m.text_columns);
  EXPECT_EQ(s.info.cell_height, m.cell_height);
  // The text cells must tile the picture exactly: in mode 9, 25 rows of 14 pixels make 350, and
  // below, 80 columns of 8 pixels make 640.
  EXPECT_EQ(s.info.cell_height * text_rows, m.height);
  EXPECT_EQ(s.info.cell_width * s.info.text_columns, m.width);
  // The picture is stored as one byte per pixel, without padding between rows, so mode 9 needs 640
  // * 350 = 224000 bytes.
  EXPECT_EQ(s.pixels.size(), static_cast<size_t>(m.width * m.height));
  EXPECT_EQ(s.text.size(), static_cast<size_t>(text_rows * m.text_columns));
  EXPECT_EQ(s.info.foreground, m.foreground);
  EXPECT_EQ(mode_palette(m.mode).size(), m.palette_size);
  // The colour count and the palette are separate data, and a colour number is an index into the
  // palette, so the two must agree.
  EXPECT_EQ(static_cast<size_t>(s.info.colours), m.palette_size);
}

// Each case lists mode, width, height, text columns, cell height, foreground and palette size, in
// the order of the struct's fields.
INSTANTIATE_TEST_SUITE_P(Modes, ModeTest,
                         ::testing::Values(ModeCase{9, 640, 350, 80, 14, 15, 16},
                                           ModeCase{2, 640, 200, 80, 8, 1, 2},
                                           ModeCase{1, 320, 200, 40, 8, 3, 4},
                                           ModeCase{0, 640, 400, 80, 16, 7, 16}),
                         NamedByFields{});

// Every row of the table of modes is one the screen can take and draw text
// on: its palette holds its colours, its font fills its cells, and the
// runner's adapter named by the row offers it and every row after it.
TEST(DisplayModes, EveryRowIsAModeTheScreenCanShow) {
  for (size_t row = 0; row < display_modes.size(); ++row) {
    const ModeInfo& m = display_modes[row];
    SCOPED_TRACE(::testing::Message() << "mode " << m.mode);
    // Looking a mode up must lead back to the same row, which fails if two rows carry the same
    // mode number.
    EXPECT_EQ(display_mode_row(m.mode), row);
    // Comparing addresses shows that mode_info refers to the table's own row and not to a copy or
    // a fallback row.
    EXPECT_EQ(&mode_info(m.mode), &m);
    EXPECT_EQ(mode_palette(m.mode).size(), static_cast<size_t>(m.colours));
    // The foreground is itself a palette index, so it must lie below the number of colours.
    EXPECT_LT(m.foreground, m.colours);
    // This one is an ASSERT because the next check reads through the pointer.
    ASSERT_NE(m.font, nullptr);
    EXPECT_EQ(m.font->height, m.cell_height);
    FakePc f;
    ASSERT_EQ(set_display_mode(f.pc, m.mode), 0);
    print_text(f.pc, "A", EndLine::no);
    // A printed letter must leave pixels of the foreground colour, which ties the font, the cell
    // size and the colour together.
    EXPECT_GT(count_colour(f.pc.screen, static_cast<uint8_t>(m.foreground)), 0);
    const Adapter named = adapter_named(m.mode);
    // The order of the table carries meaning: an adapter offers its own row and the rows after it,
    // and mode 0 in any case. Adapter 2, for example, refuses mode 9 but takes mode 1. Moving a
    // row changes what adapters offer.
    for (size_t other = 0; other < display_modes.size(); ++other) {
      EXPECT_EQ(named.offers(display_modes[other].mode),
                other >= row || display_modes[other].mode == 0)
          << "adapter " << m.mode << ", mode " << display_modes[other].mode;
    }
  }
}

TEST(Palette, NamesTheModesColours) {
  const auto& ega = mode_palette(9);
  EXPECT_EQ(ega[1].b, 0xAA);  // blue
  EXPECT_EQ(ega[1].r, 0x00);
  EXPECT_EQ(ega[4].r, 0xAA);  // red
  EXPECT_EQ(ega[4].b, 0x00);
  EXPECT_EQ(ega[15].g, 0xFF);
  const auto& cga = mode_palette(1);
  // The two colours of mode 1 are checked by which channels dominate, so their exact shades may
  // change without breaking the test.
  EXPECT_TRUE(cga[1].g > cga[1].r && cga[1].b > cga[1].r);  // cyan
  EXPECT_TRUE(cga[2].r > cga[2].g && cga[2].b > cga[2].g);  // magenta
  EXPECT_EQ(mode_palette(2)[1].r, 0xFF);
  EXPECT_EQ(mode_palette(2)[0].r, 0x00);
}

struct AdapterCase {
  // The number of a mode, which names the adapter by the best mode it offers.
  int16_t adapter;
  int16_t mode;
  // Zero when the mode is set, no_such_mode when it is refused.
  int16_t result;
  friend void PrintTo(const AdapterCase& c, std::ostream* os) {
    *os << "adapter=" << +c.adapter << " mode=" << +c.mode << " result=" << +c.result;
  }
};

class AdapterTest : public ::testing::TestWithParam<AdapterCase> {};

TEST_P(AdapterTest, AModeTheAdapterLacksIsRefusedAndChangesNothing) {
  const AdapterCase& c = GetParam();
  FakePc f;
  f.device.adapter = c.adapter;
  plot_point(f.pc, 3, 3, 7);  // text mode: a picture to keep, not drawn
  print_text(f.pc, "KEEP", EndLine::no);
  // Taken after the text is printed, so that a later difference can only come from the mode
  // request.
  const uint64_t generation = f.pc.screen.generation;

  EXPECT_EQ(set_display_mode(f.pc, c.mode), c.result);
  // A mode that is accepted starts with empty text. The case of adapter 0 and mode 0 shows that
  // this holds even when the mode asked for is the one already set.
  if (c.result == 0) {
    EXPECT_EQ(f.pc.screen.info.mode, c.mode);
    EXPECT_EQ(f.pc.screen.text_lines()[0], "");
  } else {
    // The fake PC starts in text mode 0, and a refusal must leave it there with its text and
    // generation untouched.
    EXPECT_EQ(f.pc.screen.info.mode, 0);
    EXPECT_EQ(f.pc.screen.text_lines()[0], "KEEP");
    EXPECT_EQ(f.pc.screen.generation, generation);
  }
}

// The last two cases ask for modes 7 and -1, which even the adapter that takes mode 9 must refuse.
INSTANTIATE_TEST_SUITE_P(
    Adapters, AdapterTest,
    ::testing::Values(AdapterCase{9, 9, 0}, AdapterCase{9, 2, 0}, AdapterCase{9, 1, 0},
                      AdapterCase{2, 9, no_such_mode}, AdapterCase{2, 2, 0}, AdapterCase{2, 1, 0},
                      AdapterCase{1, 9, no_such_mode}, AdapterCase{1, 2, no_such_mode},
                      AdapterCase{1, 1, 0}, AdapterCase{0, 9, no_such_mode},
                      AdapterCase{0, 2, no_such_mode}, AdapterCase{0, 1, no_such_mode},
                      AdapterCase{0, 0, 0}, AdapterCase{9, 7, no_such_mode},
                      AdapterCase{9, -1, no_such_mode}),
    NamedByFields{});

// An adapter whose mode 1 cannot be widened to 80 columns.
class NarrowAdapter : public testing::FakeDevice {
 public:
  bool offers_80_columns_in_mode_1() override { return false; }
};

// Mode 1 has 40 columns, so a request for 80 is met by changing to mode 2. That is a full change
// of mode, and the text printed before it is lost.
TEST(TextWidth, EightyColumnsInModeOneSwitchToModeTwo) {
  FakePc f;
  ASSERT_EQ(set_display_mode(f.pc, 1), 0);
  print_text(f.pc, "GONE", EndLine::no);
  EXPECT_EQ(set_text_width(f.pc, 80), 0);
  EXPECT_EQ(f.pc.screen.info.mode, 2);
  EXPECT_EQ(f.pc.screen.info.text_columns, 80);
  EXPECT_EQ(f.pc.screen.text_lines()[0], "");
}

TEST(TextWidth, RefusedWhenTheAdapterCannotWidenModeOne) {
  // Declared before the Platform built on it, so that it is destroyed after it.
  NarrowAdapter device;
  Platform pc(device);
  ASSERT_EQ(set_display_mode(pc, 1), 0);
  EXPECT_EQ(set_text_width(pc, 80), no_such_mode);
  // The refusal must leave mode 1 in place and not stop halfway through the switch.
  EXPECT_EQ(pc.screen.info.mode, 1);
}

struct WidthCase {
  int16_t mode;
  int16_t columns;
  int16_t result;
  friend void PrintTo(const WidthCase& c, std::ostream* os) {
    *os << "mode=" << +c.mode << " columns=" << +c.columns << " result=" << +c.result;
  }
};

class WidthTest : public ::testing::TestWithParam<WidthCase> {};

// Covers two outcomes with the same effect: a width the mode already has succeeds, and one it
// cannot have is refused. Neither may clear the text or raise the generation.
TEST_P(WidthTest, AWidthTheModeHasAlreadyChangesNothing) {
  const WidthCase& c = GetParam();
  FakePc f;
  ASSERT_EQ(set_display_mode(f.pc, c.mode), 0);
  print_text(f.pc, "STAYS", EndLine::no);
  const uint64_t generation = f.pc.screen.generation;
  EXPECT_EQ(set_text_width(f.pc, c.columns), c.result);
  EXPECT_EQ(f.pc.screen.info.mode, c.mode);
  EXPECT_EQ(f.pc.screen.text_lines()[0], "STAYS");
  EXPECT_EQ(f.pc.screen.generation, generation);
}

// Mode 1 with 80 columns is missing here because that request changes the mode; the TextWidth
// tests cover it.
INSTANTIATE_TEST_SUITE_P(Widths, WidthTest,
                         ::testing::Values(WidthCase{9, 80, 0}, WidthCase{2, 80, 0},
                                           WidthCase{0, 80, 0}, WidthCase{1, 40, 0},
                                           WidthCase{9, 40, no_such_mode},
                                           WidthCase{2, 132, no_such_mode},
                                           WidthCase{1, 20, no_such_mode}),
                         NamedByFields{});

// ---- Colours ------------------------------------------------------------------

struct ColourCase {
  int16_t mode;
  int16_t colour;
  // The colour number expected in the picture after defaults and limits are applied.
  uint8_t drawn;
  friend void PrintTo(const ColourCase& c, std::ostream* os) {
    *os << "mode=" << +c.mode << " colour=" << +c.colour << " drawn=" << +c.drawn;
  }
};

class ColourTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ColourTest, DefaultAndTooHighColoursDrawAsTheModeSays) {
  const ColourCase& c = GetParam();
  FakePc f;
  ASSERT_EQ(set_display_mode(f.pc, c.mode), 0);
  // A window from 0 to 1 puts its corners on the corner pixels, so the line along y = 0 fills the
  // bottom row from the first column to the last.
  set_world_window(f.pc, 0, 0, 1, 1);
  plot_point(f.pc, 0.5f, 0.5f, c.colour);
  draw_line(f.pc, 0, 0, 1, 0, c.colour, LineKind::line);
  const Screen& s = f.pc.screen;
  // Halfway across rounds to the even pixel.
  const auto half = [](int size) { return static_cast<int>(std::nearbyint((size - 1) / 2.0)); };
  // In mode 9 the middle is 639 / 2 = 319.5, which rounds to 320, and 349 / 2 = 174.5, which
  // rounds to 174. Rounding halves upwards would look for the point in row 175 and miss it.
  EXPECT_EQ(s.pixel_at(half(s.info.width), half(s.info.height)), c.drawn);
  EXPECT_EQ(s.pixel_at(0, s.info.height - 1), c.drawn);
  EXPECT_EQ(s.pixel_at(s.info.width - 1, s.info.height - 1), c.drawn);
}

// Colour -1 means the mode's foreground. A number past the palette becomes its highest colour and
// does not wrap round: in mode 9, 16 draws as 15 and not as 0.
INSTANTIATE_TEST_SUITE_P(Colours, ColourTest,
                         ::testing::Values(ColourCase{9, -1, 15}, ColourCase{9, 1, 1},
                                           ColourCase{9, 4, 4}, ColourCase{9, 15, 15},
                                           ColourCase{9, 16, 15}, ColourCase{9, 200, 15},
                                           ColourCase{2, -1, 1}, ColourCase{2, 1, 1},
                                           ColourCase{2, 4, 1}, ColourCase{1, -1, 3},
                                           ColourCase{1, 2, 2}, ColourCase{1, 4, 3},
                                           ColourCase{1, 15, 3}),
                         NamedByFields{});

// ---- The world window ---------------------------------------------------------

TEST(WorldWindow, CornersInEitherOrderMapLargerYToTheTop) {
  for (const auto& corners : {std::array<float, 4>{-1.9f, -1.5f, 1.9f, 1.1f},
                              std::array<float, 4>{1.9f, 1.1f, -1.9f, -1.5f},
                              std::array<float, 4>{-1.9f, 1.1f, 1.9f, -1.5f}}) {
    // A new PC for each pair of corners keeps earlier points out of the count at the end.
    FakePc f;
    ASSERT_EQ(set_display_mode(f.pc, 9), 0);
    set_world_window(f.pc, corners[0], corners[1], corners[2], corners[3]);
    plot_point(f.pc, -1.9f, -1.5f, 1);  // bottom left
    plot_point(f.pc, 1.9f, 1.1f, 2);    // top right
    plot_point(f.pc, -1.9f, 1.1f, 3);   // top left
    const Screen& s = f.pc.screen;
    EXPECT_EQ(s.pixel_at(0, 349), 1);
    EXPECT_EQ(s.pixel_at(639, 0), 2);
    EXPECT_EQ(s.pixel_at(0, 0), 3);
    // Exactly three pixels may differ from the background, so no point was drawn twice or in a
    // second place.
    EXPECT_EQ(count_colour(s, 0), 640 * 350 - 3);
  }
}

TEST(WorldWindow, ThePictureCentreIsTheWindowCentre) {
  FakePc f;
  ASSERT_EQ(set_display_mode(f.pc, 2), 0);
  set_world_window(f.pc, -1, -2, 21, 12);
  plot_point(f.pc, 10, 5, -1);
  // 11/22 of 639 is 319.5, rounded to the even 320; 7/14 of 199 is 99.5 -> 100.
  EXPECT_EQ(f.pc.screen.pixel_at(320, 100), 1);
  EXPECT_EQ(count_colour(f.pc.screen, 1), 1);
}

TEST(WorldWindow, PointsOffThePictureAreNotDrawnButBecomeTheLastPoint) {
  FakePc f;
  ASSERT_EQ(set_display_mode(f.pc, 9), 0);
  set_world_window(f.pc, -1.9f, -1.5f, 1.9f, 1.1f);
  const uint64_t generation = f.pc.screen.generation;
  // The window ends at x = 1.9, so 2.5 lies off the right edge, and the next point lies far below
  // the bottom.
  plot_point(f.pc, 2.5f, 0, -1);
  plot_point(f.pc, 0, -40000, -1);
  EXPECT_EQ(count_colour(f.pc.screen, 0), 640 * 350);
  EXPECT_EQ(f.pc.screen.generation, generation);
  EXPECT_EQ(f.pc.screen.last_x, 0);
  // The last point is kept in world units and is not clipped, so a line continued from it keeps
  // its true direction.
  EXPECT_EQ(f.pc.screen.last_y, -40000);
}

// ---- Lines and boxes ------------------------------------------------------------

class RunWindowTest : public ::testing::TestWithParam<int16_t> {
 protected:
  void SetUp() override {
    ASSERT_EQ(set_display_mode(f.pc, GetParam()), 0);
    set_world_window(f.pc, -1.9f, -1.5f, 1.9f, 1.1f);
  }
  // Returns a reference, so each call sees the picture as it is after the latest drawing.
  const Screen& s() const { return f.pc.screen; }
  FakePc f;
};

TEST_P(RunWindowTest, AFarOutBoxDrawsOnlyItsVisibleTopSide) {
  // The left, right and bottom sides lie thousands of units outside the window, and only the top
  // side at y = 0.5 crosses it. Clamping the corners to the picture would wrongly draw sides along
  // its edges.
  draw_line(f.pc, -5000, -5000, 5000, 0.5f, -1, LineKind::box);
  const std::set<int> rows = inked_rows(s());
  ASSERT_EQ(rows.size(), 1u);
  const int row = *rows.begin();
  EXPECT_NEAR(row, run_window_row(s(), 0.5), 0.5);
  for (int x = 0; x < s().info.width; ++x) {
    ASSERT_EQ(s().pixel_at(x, row), s().info.foreground) << "x " << x;
  }
  // The last point is the second corner as it was given, not the part of the box that was visible.
  EXPECT_EQ(s().last_x, 5000);
  EXPECT_EQ(s().last_y, 0.5f);
}

TEST_P(RunWindowTest, AMillionUnitLineDrawsOneFullRowAndNothingElse) {
  draw_line(f.pc, -1e6f, 0, 1e6f, 0, -1, LineKind::line);
  const std::set<int> rows = inked_rows(s());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_NEAR(*rows.begin(), run_window_row(s(), 0), 0.5);
  // One inked row with as many foreground pixels as the picture is wide means that the row has no
  // gaps at either end.
  EXPECT_EQ(count_colour(s(), static_cast<uint8_t>(s().info.foreground)), s().info.width);
}

TEST_P(RunWindowTest, LinesWhollyBesideThePictureDrawNothing) {
  const uint64_t generation = s().generation;
  // These four lie to the right of the window, above it, to its left and beyond its top right
  // corner.
  draw_line(f.pc, 5000, -1e6f, 5000, 1e6f, -1, LineKind::line);
  draw_line(f.pc, -1e6f, 3, 1e6f, 2000, -1, LineKind::line);
  draw_line(f.pc, -30000, -30000, -20000, 30000, -1, LineKind::box);
  draw_line(f.pc, 2, 2, 3000, 3000, -1, LineKind::filled_box);
  EXPECT_TRUE(inked_rows(s()).empty());
  EXPECT_EQ(s().generation, generation);
}

TEST_P(RunWindowTest, ASteepFarOutLineStaysOnItsTrueCourse) {
  // Through (0, 0) and (0.4, 1): x = 0.4 y, from y = -3000 to 3000.
  draw_line(f.pc, -1200, -3000, 1200, 3000, -1, LineKind::line);
  // Pixels per world unit, for a window 3.8 wide and 2.6 high.
  const double x_scale = (s().info.width - 1) / 3.8;
  const double y_scale = (s().info.height - 1) / 2.6;
  int inked = 0;
  for (int y = 0; y < s().info.height; ++y) {
    for (int x = 0; x < s().info.width; ++x) {
      if (s().pixel_at(x, y) == 0) continue;
      ++inked;
      // Turns the row back into a world y; the line's equation then gives the exact column.
      const double world_y = 1.1 - y / y_scale;
      const double expected_x = (0.4 * world_y + 1.9) * x_scale;
      // Rounding to the nearest pixel may move a point by half a pixel at most. The tiny extra
      // allows for floating-point error in this sum.
      ASSERT_LE(std::fabs(x - expected_x), 0.5 + 1e-9) << "pixel " << x << "," << y;
    }
  }
  // In mode 9 the line moves 0.4 * 168.2 / 134.2, about 0.5 pixels sideways for each row, and it
  // stays under one pixel in the other modes too. So it has one pixel per row and meets no side
  // edge.
  EXPECT_EQ(inked, s().info.height);  // steep: one pixel on every row, top to bottom
}

TEST_P(RunWindowTest, FilledBoxesClampToThePicture) {
  draw_line(f.pc, -1e6f, -1e6f, 0, 1e6f, 2, LineKind::filled_box);
  // World x = 0 is the middle of the window: 0.5 * 639 = 319.5 rounds to column 320 in mode 9.
  const int right = static_cast<int>(std::nearbyint(1.9 / 3.8 * (s().info.width - 1)));
  // Mode 2 has only colours 0 and 1, so the requested 2 is drawn there as 1.
  const auto colour = static_cast<uint8_t>(std::min(2, s().info.colours - 1));
  // Both edge columns are filled, hence the extra one: in mode 9, 321 columns of 350 rows.
  EXPECT_EQ(count_colour(s(), colour), (right + 1) * s().info.height);
  EXPECT_EQ(s().pixel_at(right, 0), colour);
  EXPECT_EQ(s().pixel_at(right + 1, 0), 0);
  EXPECT_EQ(s().pixel_at(0, s().info.height - 1), colour);
}

TEST_P(RunWindowTest, AZeroBoxIsOnePoint) {
  draw_line(f.pc, 0, 0, 0, 0, -1, LineKind::box);
  EXPECT_EQ(count_colour(s(), static_cast<uint8_t>(s().info.foreground)), 1);
}

// Four chained lines must give the same pixels as one box. This holds only if each line_to starts
// exactly where the call before it ended.
TEST_P(RunWindowTest, LineToContinuesFromTheLastPoint) {
  plot_point(f.pc, -1, -1, -1);
  line_to(f.pc, 1, -1, -1);
  line_to(f.pc, 1, 1, -1);
  line_to(f.pc, -1, 1, -1);
  line_to(f.pc, -1, -1, -1);
  const std::vector<uint8_t> by_lines = s().pixels;

  FakePc g;
  ASSERT_EQ(set_display_mode(g.pc, GetParam()), 0);
  set_world_window(g.pc, -1.9f, -1.5f, 1.9f, 1.1f);
  draw_line(g.pc, -1, -1, 1, 1, -1, LineKind::box);
  EXPECT_EQ(by_lines, g.pc.screen.pixels);
  EXPECT_EQ(s().last_x, -1);
  EXPECT_EQ(s().last_y, -1);
}

INSTANTIATE_TEST_SUITE_P(GraphicsModes, RunWindowTest, ::testing::Values(9, 2, 1), NamedBy{"mode"});

TEST(Lines, TextModeHasNoGraphics) {
  FakePc f;
  // No mode is set, so the PC is still in its text mode, whose picture is 640 by 400.
  set_world_window(f.pc, 0, 0, 10, 10);
  draw_line(f.pc, 0, 0, 10, 10, -1, LineKind::filled_box);
  plot_point(f.pc, 5, 5, -1);
  flood_fill(f.pc, 5, 5, 3, 7);
  EXPECT_EQ(count_colour(f.pc.screen, 0), 640 * 400);
  // The line before ended at x = 10, so 5 shows that the last point moves on even where nothing
  // can be drawn.
  EXPECT_EQ(f.pc.screen.last_x, 5);
}

// ---- What a device is told --------------------------------------------------------

TEST(Changes, DrawingGrowsTheChangedRectangleAndTheGeneration) {
  FakePc f;
  ASSERT_EQ(set_display_mode(f.pc, 9), 0);
  f.pc.screen.dirty = PixelRect{};  // as a device leaves it after presenting
  const uint64_t before = f.pc.screen.generation;

  plot_point(f.pc, 10, 20, 4);  // no window: the PC's pixel coordinates
  EXPECT_EQ(f.pc.screen.pixel_at(10, 20), 4);
  EXPECT_EQ(f.pc.screen.dirty.x0, 10);
  EXPECT_EQ(f.pc.screen.dirty.y0, 20);
  // The right and bottom limits are one past the last changed pixel, so a single point gives a
  // rectangle of width and height 1.
  EXPECT_EQ(f.pc.screen.dirty.x1, 11);
  EXPECT_EQ(f.pc.screen.dirty.y1, 21);
  EXPECT_GT(f.pc.screen.generation, before);

  // The rectangle grows to hold both drawings: x from the point's 10 to the line's 120, and y from
  // the line's 5 to its 30, with one added to each upper limit.
  draw_line(f.pc, 100, 5, 120, 30, 2, LineKind::line);
  EXPECT_EQ(f.pc.screen.dirty.x0, 10);
  EXPECT_EQ(f.pc.screen.dirty.y0, 5);
  EXPECT_EQ(f.pc.screen.dirty.x1, 121);
  EXPECT_EQ(f.pc.screen.dirty.y1, 31);

  // Drawing what is already there changes nothing a device must show.
  const uint64_t drawn = f.pc.screen.generation;
  plot_point(f.pc, 10, 20, 4);
  EXPECT_EQ(f.pc.screen.generation, drawn);

  f.pc.screen.dirty = PixelRect{};
  print_text(f.pc, "A", EndLine::no);
  EXPECT_EQ(f.pc.screen.dirty.x0, 0);
  EXPECT_EQ(f.pc.screen.dirty.y0, 0);
  // The first character changes at most its own cell, 8 by 14 pixels at the top left.
  EXPECT_LE(f.pc.screen.dirty.x1, 8);
  EXPECT_LE(f.pc.screen.dirty.y1, 14);
  EXPECT_GT(f.pc.screen.generation, drawn);
}

TEST(Changes, ClearScreenBlanksPictureAndTextAndHomesTheCursor) {
  FakePc f;
  ASSERT_EQ(set_display_mode(f.pc, 9), 0);
  draw_line(f.pc, 0, 0, 639, 349, 4, LineKind::filled_box);
  // Moves the cursor away from its home, so that the checks for row 1 and column 1 below mean
  // something.
  move_cursor(f.pc, 12, 30);
  print_text(f.pc, "TEXT", EndLine::no);
  // Emptied so that the full-size rectangle found below can only come from clear_screen.
  f.pc.screen.dirty = PixelRect{};
  clear_screen(f.pc);
  const Screen& s = f.pc.screen;
  EXPECT_EQ(count_colour(s, 0), 640 * 350);
  EXPECT_EQ(s.text_lines(), std::vector<std::string>(text_rows));
  EXPECT_EQ(s.cursor_row, 1);
  EXPECT_EQ(s.cursor_column, 1);
  EXPECT_EQ(s.info.mode, 9);
  EXPECT_EQ(s.dirty.x1, 640);
  EXPECT_EQ(s.dirty.y1, 350);
}

}  // namespace
}  // namespace orvane
