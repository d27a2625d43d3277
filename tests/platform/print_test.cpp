// Text at the cursor: the number texts, wrapping and scrolling with the text
// grid and the picture, and the glyphs drawn into the cells.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/pc/display.h"
#include "platform/pc/number_text.h"
#include "platform/pc/pc_fonts.h"
#include "platform/pc/screen.h"
#include "support/case_names.h"
#include "support/fake_device.h"

namespace orvane {
namespace {

using orvane::testing::NamedBy;
using orvane::testing::NamedByFields;

using testing::FakePc;

// ---- Number texts -------------------------------------------------------------

struct NumberCase {
  // Another test source has a struct of this name with other fields. The unnamed namespaces keep
  // the two apart.
  int16_t number;
  const char* text;
  friend void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << "number=" << +c.number << " text=" << ::testing::PrintToString(c.text);
  }
};

class NumberTextTest : public ::testing::TestWithParam<NumberCase> {};

// The first place holds a minus or a blank, so numbers of either sign line up, and one blank
// follows the digits.
TEST_P(NumberTextTest, SignDigitsAndOneBlank) {
  EXPECT_EQ(number_print_text(GetParam().number), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Numbers, NumberTextTest,
                         ::testing::Values(NumberCase{-3, "-3 "}, NumberCase{25, " 25 "},
                                           NumberCase{0, " 0 "}, NumberCase{32767, " 32767 "},
                                           NumberCase{-32768, "-32768 "}),
                         NamedByFields{});

// The number is a double, so values that began as 32-bit reals are written out in full:
// 33.333332061767578 is 100/3 as a 32-bit real holds it.
struct PictureCase {
  const char* picture;
  double number;
  const char* text;
  friend void PrintTo(const PictureCase& c, std::ostream* os) {
    *os << "picture=" << ::testing::PrintToString(c.picture) << " number=" << c.number
        << " text=" << ::testing::PrintToString(c.text);
  }
};

class PictureTextTest : public ::testing::TestWithParam<PictureCase> {};

// The run of # signs and its point set the width and the decimals; what follows them in the
// picture is copied as it stands. A number too wide for its places is printed whole with a % in
// front.
TEST_P(PictureTextTest, RoundedRightAlignedAndFollowedByTheRest) {
  const PictureCase& c = GetParam();
  EXPECT_EQ(picture_text(c.picture, c.number), c.text);
}

// The width is judged after rounding: 99.5 becomes 100, which needs three places, so "##" gives
// "%100". A minus takes a place as well, so -5 fills "##" and -15 overflows it. With no place
// before the point, 0.5 prints as ".50".
INSTANTIATE_TEST_SUITE_P(
    Pictures, PictureTextTest,
    ::testing::Values(
        PictureCase{"##", 7, " 7"}, PictureCase{"##", 123, "%123"}, PictureCase{"##", -5, "-5"},
        PictureCase{"##", -15, "%-15"}, PictureCase{"##", 99.5, "%100"},
        // Integers round a half to the even neighbour.
        PictureCase{"##", 2.5, " 2"}, PictureCase{"##", 3.5, " 4"}, PictureCase{"##", 0.4, " 0"},
        PictureCase{"####.##", 33.333332061767578, "  33.33"},
        PictureCase{"####.##", 100, " 100.00"}, PictureCase{"####.##", 0, "   0.00"},
        PictureCase{"####.##", 66.666664123535156, "  66.67"},
        PictureCase{"####.##", -12.5, " -12.50"},
        // Decimals round the binary value: 2.675 is stored a little below.
        PictureCase{"####.##", 2.675, "   2.67"}, PictureCase{"####.##", 0.125, "   0.12"},
        PictureCase{"####.##", 12345.6, "%12345.60"}, PictureCase{".##", 0.5, ".50"},
        PictureCase{"#####        ", 4, "    4        "}, PictureCase{"#####    ", 3, "    3    "},
        PictureCase{"#####    ", 32767, "32767    "}, PictureCase{"#####", 123456, "%123456"}),
    NamedByFields{});

// ---- Printing -------------------------------------------------------------------

TEST(Print, EveryPrintReachesTheScreenAndTheDevicesEcho) {
  FakePc f;
  print_text(f.pc, "HELLO", EndLine::no);
  print_number(f.pc, -3, EndLine::yes);
  print_formatted(f.pc, "####.##", 33.333332f, EndLine::no);
  print_formatted(f.pc, "##", 7, EndLine::yes);
  // The device receives the text exactly as printed, with the blank that follows -3. text_lines()
  // leaves out blanks at the end of a row, so the same row reads "HELLO-3" there.
  EXPECT_EQ(f.device.printed, "HELLO-3 \n  33.33 7\n");
  const auto lines = f.pc.screen.text_lines();
  EXPECT_EQ(lines[0], "HELLO-3");
  EXPECT_EQ(lines[1], "  33.33 7");
  EXPECT_EQ(f.pc.screen.cursor_row, 3);
  EXPECT_EQ(f.pc.screen.cursor_column, 1);
}

// Rows and columns count from 1, while text_lines() counts from 0: row 20 is element 19, and
// column 10 leaves nine blanks before the text.
TEST(Print, TextGoesAtTheCursorWhichMovesPastIt) {
  FakePc f;
  ASSERT_EQ(set_display_mode(f.pc, 9), 0);
  move_cursor(f.pc, 20, 10);
  print_text(f.pc, "ABC", EndLine::no);
  EXPECT_EQ(f.pc.screen.cursor_column, 13);
  print_text(f.pc, "DE", EndLine::yes);
  EXPECT_EQ(f.pc.screen.text_lines()[19], "         ABCDE");
  EXPECT_EQ(f.pc.screen.cursor_row, 21);
  EXPECT_EQ(f.pc.screen.cursor_column, 1);
}

// Filling the last column does not yet move the cursor to the next row. The line end then moves
// down once, to row 4; if the wrap happened at once, the line end would add an empty row before
// NEXT.
TEST(Print, AFullLineThenItsEndMovesDownOnce) {
  FakePc f;
  ASSERT_EQ(set_display_mode(f.pc, 2), 0);
  move_cursor(f.pc, 3, 1);
  print_text(f.pc, std::string(80, 'x'), EndLine::yes);
  print_text(f.pc, "NEXT", EndLine::yes);
  const auto lines = f.pc.screen.text_lines();
  EXPECT_EQ(lines[2], std::string(80, 'x'));
  EXPECT_EQ(lines[3], "NEXT");
  EXPECT_EQ(f.pc.screen.cursor_row, 5);
}

// Mode 1 has 40 columns. A, B and C take columns 38 to 40, D and E go to the start of row 6, and
// the cursor ends in column 3.
TEST(Print, TextWrapsAtTheModesWidth) {
  FakePc f;
  ASSERT_EQ(set_display_mode(f.pc, 1), 0);
  move_cursor(f.pc, 5, 38);
  print_text(f.pc, "ABCDE", EndLine::no);
  const auto lines = f.pc.screen.text_lines();
  EXPECT_EQ(lines[4], std::string(37, ' ') + "ABC");
  EXPECT_EQ(lines[5], "DE");
  EXPECT_EQ(f.pc.screen.cursor_row, 6);
  EXPECT_EQ(f.pc.screen.cursor_column, 3);
}

struct CursorCase {
  int16_t mode;
  int16_t row, column;
  int expected_row, expected_column;
  friend void PrintTo(const CursorCase& c, std::ostream* os) {
    *os << "mode=" << +c.mode << " row=" << +c.row << " column=" << +c.column
        << " expected_row=" << c.expected_row << " expected_column=" << c.expected_column;
  }
};

class CursorTest : public ::testing::TestWithParam<CursorCase> {};

// Row and column are limited separately, rows to 1..25 and columns to 1..80, or 1..40 in mode 1. A
// request for row -4, column 81 in mode 9 therefore lands at row 1, column 80.
TEST_P(CursorTest, MoveCursorStaysOnTheScreen) {
  const CursorCase& c = GetParam();
  FakePc f;
  ASSERT_EQ(set_display_mode(f.pc, c.mode), 0);
  move_cursor(f.pc, c.row, c.column);
  EXPECT_EQ(f.pc.screen.cursor_row, c.expected_row);
  EXPECT_EQ(f.pc.screen.cursor_column, c.expected_column);
}

INSTANTIATE_TEST_SUITE_P(Cursor, CursorTest,
                         ::testing::Values(CursorCase{9, 20, 1, 20, 1}, CursorCase{9, 0, 0, 1, 1},
                                           CursorCase{9, -4, 81, 1, 80},
                                           CursorCase{9, 26, 80, 25, 80},
                                           CursorCase{1, 5, 50, 5, 40},
                                           CursorCase{1, 25, 40, 25, 40}),
                         NamedByFields{});

// ---- Scrolling ----------------------------------------------------------------------

class ScrollTest : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running, so the tests can rely on 25 rows of
  // 80 columns.
  void SetUp() override { ASSERT_EQ(set_display_mode(f.pc, 9), 0); }
  std::vector<std::string> lines() const { return f.pc.screen.text_lines(); }
  FakePc f;
};

TEST_F(ScrollTest, ALineEndingOnTheBottomRowScrollsTextAndPicture) {
  move_cursor(f.pc, 2, 1);
  print_text(f.pc, "AB", EndLine::yes);
  draw_line(f.pc, 0, 100, 639, 100, 4, LineKind::line);  // the PC's pixel coordinates
  move_cursor(f.pc, 25, 1);
  // The line end on row 25 has no row to go to, so everything moves up by one: AB from row 2 to
  // row 1 and XY from row 25 to row 24. The cursor stays on the bottom row.
  print_text(f.pc, "XY", EndLine::yes);

  EXPECT_EQ(lines()[0], "AB");
  EXPECT_EQ(lines()[23], "XY");
  EXPECT_EQ(lines()[24], "");
  EXPECT_EQ(f.pc.screen.cursor_row, 25);
  EXPECT_EQ(f.pc.screen.cursor_column, 1);

  // The same screen drawn where the scroll left everything, one 14-pixel row up.
  FakePc g;
  ASSERT_EQ(set_display_mode(g.pc, 9), 0);
  print_text(g.pc, "AB", EndLine::no);
  draw_line(g.pc, 0, 86, 639, 86, 4, LineKind::line);
  move_cursor(g.pc, 24, 1);
  print_text(g.pc, "XY", EndLine::no);
  // Comparing all pixels also checks that the row uncovered at the bottom is blank and that
  // nothing remains of the line at its old height, 100.
  EXPECT_EQ(f.pc.screen.pixels, g.pc.screen.pixels);
}

// A, B and C fill the bottom row's last three columns. D finds no room, so the screen scrolls
// before it is drawn, which pushes TOP off the first row.
TEST_F(ScrollTest, TextWrappingPastTheBottomRowScrolls) {
  move_cursor(f.pc, 1, 1);
  print_text(f.pc, "TOP", EndLine::no);
  move_cursor(f.pc, 25, 78);
  print_text(f.pc, "ABCDE", EndLine::no);
  EXPECT_EQ(lines()[0], "");
  EXPECT_EQ(lines()[23], std::string(77, ' ') + "ABC");
  EXPECT_EQ(lines()[24], "DE");
  EXPECT_EQ(f.pc.screen.cursor_row, 25);
  EXPECT_EQ(f.pc.screen.cursor_column, 3);
}

// The scroll is put off until something needs the next row. Scrolling as soon as column 80 is
// filled would lose the top row even if nothing more were printed.
TEST_F(ScrollTest, AFullBottomRowWaitsForWhatFollows) {
  move_cursor(f.pc, 25, 1);
  print_text(f.pc, std::string(80, 'z'), EndLine::no);
  EXPECT_EQ(lines()[24], std::string(80, 'z'));
  EXPECT_EQ(lines()[23], "");

  // An empty text with a line end is enough to bring the delayed scroll, and it scrolls once, not
  // twice.
  print_text(f.pc, "", EndLine::yes);
  EXPECT_EQ(lines()[23], std::string(80, 'z'));
  EXPECT_EQ(lines()[24], "");
  EXPECT_EQ(f.pc.screen.cursor_row, 25);
  EXPECT_EQ(f.pc.screen.cursor_column, 1);
}

// The first 24 line ends just move down. The ends of numbers 25 to 30 scroll six times, so 1 to 6
// are gone, 7 is on top and 30 stands above the empty bottom row.
TEST_F(ScrollTest, EveryRowScrollsAwayInTurn) {
  for (int i = 1; i <= 30; ++i) print_number(f.pc, static_cast<int16_t>(i), EndLine::yes);
  EXPECT_EQ(lines()[0], " 7");
  EXPECT_EQ(lines()[23], " 30");
  EXPECT_EQ(lines()[24], "");
}

// ---- Glyphs ---------------------------------------------------------------------------

const PcFont& font_of(int16_t mode) {
  // The glyph height is the picture height divided by 25 rows: 350 gives 14 in mode 9, 400 gives
  // 16 in mode 0, and 200 gives 8 in modes 1 and 2.
  switch (mode) {
    case 9:
      return font8x14;
    case 0:
      return font8x16;
    default:
      return font8x8;
  }
}

class GlyphTest : public ::testing::TestWithParam<int16_t> {};

TEST_P(GlyphTest, AGlyphReplacesWhatWasUnderItsCell) {
  const int16_t mode = GetParam();
  FakePc f;
  ASSERT_EQ(set_display_mode(f.pc, mode), 0);
  Screen& s = f.pc.screen;
  // Colour 4 where the mode has it, otherwise the mode's highest. It must not be 0, or the dark
  // pixels of the glyph could not be told from ones left as they were.
  const auto under = static_cast<uint8_t>(std::min(4, s.info.colours - 1));
  std::fill(s.pixels.begin(), s.pixels.end(), under);
  move_cursor(f.pc, 2, 3);
  print_text(f.pc, "A", EndLine::no);

  const PcFont& font = font_of(mode);
  // The loop below reads the font by its own height and the screen by the cell's, so the two must
  // agree first.
  ASSERT_EQ(font.height, s.info.cell_height);
  int lit = 0;
  for (int y = 0; y < font.height; ++y) {
    // A glyph is one byte per pixel row, with the highest bit leftmost. Glyphs follow each other
    // by character code, so in the 8-pixel font A, code 65, starts at byte 520.
    const uint8_t bits = font.rows['A' * font.height + y];
    for (int x = 0; x < 8; ++x) {
      const bool on = (bits & (0x80 >> x)) != 0;
      lit += on ? 1 : 0;
      ASSERT_EQ(s.pixel_at(16 + x, s.info.cell_height + y), on ? s.info.foreground : 0)
          << "glyph pixel " << x << "," << y;
    }
  }
  // Without this, a blank glyph in the font would pass, as it would match a cell drawn all dark.
  EXPECT_GT(lit, 10);
  // One pixel beyond each side of the cell must keep the old colour. Column 3 covers x from 16 to
  // 23, and row 2 covers one cell height from y = cell_height.
  EXPECT_EQ(s.pixel_at(15, s.info.cell_height), under);
  EXPECT_EQ(s.pixel_at(24, s.info.cell_height), under);
  EXPECT_EQ(s.pixel_at(16, s.info.cell_height - 1), under);
  EXPECT_EQ(s.pixel_at(16, 2 * s.info.cell_height), under);
}

INSTANTIATE_TEST_SUITE_P(Modes, GlyphTest, ::testing::Values(9, 2, 1, 0), NamedBy{"mode"});

// The fonts as the build compiled them from the console fonts.
std::vector<uint8_t> glyph(const PcFont& font, int code) {
  // Copies one glyph's rows, so glyphs can be compared as whole vectors. The code must be one the
  // font holds, as nothing is checked here.
  const uint8_t* from = font.rows + code * font.height;
  return std::vector<uint8_t>(from, from + font.height);
}

TEST(Fonts, AreInThePcsCharacterOrder) {
  for (const PcFont* font : {&font8x8, &font8x14, &font8x16}) {
    SCOPED_TRACE(font->height);
    const std::vector<uint8_t> blank(static_cast<size_t>(font->height), 0);
    EXPECT_EQ(glyph(*font, ' '), blank);
    EXPECT_EQ(glyph(*font, 0), blank);
    EXPECT_NE(glyph(*font, 'A'), blank);
    EXPECT_NE(glyph(*font, 'A'), glyph(*font, 'B'));
    // 219 is the full block, 196 the single horizontal bar.
    EXPECT_EQ(glyph(*font, 219), std::vector<uint8_t>(static_cast<size_t>(font->height), 0xFF));
    // The bar is one full pixel row with all the others empty, wherever in the cell the font puts
    // it.
    const std::vector<uint8_t> bar = glyph(*font, 196);
    EXPECT_EQ(std::count(bar.begin(), bar.end(), 0xFF), 1);
    EXPECT_EQ(std::count(bar.begin(), bar.end(), 0x00), font->height - 1);
    // 3, the heart, is in none of the console fonts: it shows as "?".
    EXPECT_EQ(glyph(*font, 3), glyph(*font, '?'));
  }
}

}  // namespace
}  // namespace orvane
