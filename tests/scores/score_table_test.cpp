// The score table's screen, and the deletion of names from it.

#include "scores/score_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/pc/display.h"
#include "platform/pc/key_buffer.h"
#include "score_fixture.h"
#include "scores/play_totals.h"
#include "support/case_names.h"

namespace orvane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The 25 text rows, blank but for the ones given.
std::vector<std::string> screen_with(const std::map<int, std::string>& rows) {
  std::vector<std::string> lines(text_rows);
  for (const auto& [row, text] : rows) lines[static_cast<size_t>(row - 1)] = text;
  return lines;
}

const std::vector<std::string> kBlankScreen = screen_with({});

const std::string kAce = record("ACE", 4, 3, "75");
const std::string kBob = record("BOB", 3, 1, "33.33333");
const std::string kCharlie = record("CHARLIE", 10, 0, "0");

const std::map<int, std::string> wide_heads = {
    {2, "                                ORVANE SCORING"},
    {4, "   NAME                              NO.  OF      NUMBER      %"},
    {5, "                                     ATTACKS     DESTROYED"},
};
const std::string kAceLine = "ACE                                      4            3      75.00";
const std::string kBobLine = "BOB                                      3            1      33.33";
const std::string kCharlieLine =
    "CHARLIE                                 10            0       0.00";
const std::string kQuestion = " Do you wish to delete any name (Y/N)";
const std::string kDeletePrompt = " Type the name you wish to delete";

std::vector<std::string> wide_screen(const std::vector<std::string>& players, int row20) {
  std::map<int, std::string> rows = wide_heads;
  for (size_t i = 0; i < players.size(); ++i) rows[7 + static_cast<int>(i)] = players[i];
  rows[20] = row20 == 0 ? kQuestion : "Press any key to continue";
  return screen_with(rows);
}

class ScoreTableTest : public ScoreTest {
 protected:
  void SetUp() override { write_scores(kAce + kBob + kCharlie); }
  void show(Flag after_entry) { show_score_table(pc, game_id, after_entry); }
};

class WideScoreTableTest : public ScoreTableTest, public ::testing::WithParamInterface<int16_t> {};

// Modes 9 and 2, and text mode, have 80 columns and the 66-column layout.
TEST_P(WideScoreTableTest, ThreeRowsUnderTheHeadsAndTheQuestionOnRow20) {
  ASSERT_EQ(set_display_mode(pc, GetParam()), 0);
  answer({"n"});
  show(false_flag);
  ASSERT_EQ(device.screens.size(), 1u);
  EXPECT_EQ(device.screens[0], wide_screen({kAceLine, kBobLine, kCharlieLine}, 0));
  // "n" clears the screen and leaves the file alone.
  EXPECT_EQ(pc.screen.text_lines(), kBlankScreen);
  EXPECT_EQ(scores(), kAce + kBob + kCharlie);
}

INSTANTIATE_TEST_SUITE_P(Modes, WideScoreTableTest, ::testing::Values(0, 9, 2), NamedBy{"mode"});

TEST_F(ScoreTableTest, AfterEntryWaitsForAnyKeyAndLeavesTheTable) {
  answer({"\x1b"});
  show(true_flag);
  const std::vector<std::string> table = wide_screen({kAceLine, kBobLine, kCharlieLine}, 1);
  ASSERT_EQ(device.screens.size(), 1u);
  EXPECT_EQ(device.screens[0], table);
  EXPECT_EQ(pc.screen.text_lines(), table);
  EXPECT_EQ(scores(), kAce + kBob + kCharlie);
}

TEST_F(ScoreTableTest, EmptyFileShowsNothingAndWaitsForNothing) {
  write_scores("");
  print_text(pc, "LEFT FROM BEFORE", EndLine::yes);
  device.printed.clear();
  show(false_flag);
  EXPECT_EQ(pc.screen.text_lines(), screen_with({{1, "LEFT FROM BEFORE"}}));
  EXPECT_THAT(device.printed, IsEmpty());
  EXPECT_THAT(device.screens, IsEmpty());
}

// The first start: the file is made empty, and the table has nothing to show.
TEST_F(ScoreTableTest, FirstStartCreatesTheFileAndShowsNothing) {
  std::filesystem::remove(score_file_name);
  make_sure_score_file_exists(pc);
  show(false_flag);
  EXPECT_EQ(scores(), "");
  EXPECT_THAT(directory_entries(), ElementsAre(score_file_name));
  EXPECT_THAT(device.printed, IsEmpty());
}

TEST_F(ScoreTableTest, OtherKeysAtTheQuestionAreIgnored) {
  answer({"x", "\r", "\x1b", "1", std::string("\0\x48", 2), "N"});
  show(false_flag);
  ASSERT_EQ(device.screens.size(), 6u);
  for (const auto& screen : device.screens) {
    EXPECT_EQ(screen, wide_screen({kAceLine, kBobLine, kCharlieLine}, 0));
  }
  EXPECT_EQ(pc.screen.text_lines(), kBlankScreen);
  EXPECT_EQ(scores(), kAce + kBob + kCharlie);
}

TEST_F(ScoreTableTest, DeletingTheMiddleRowKeepsTheOthersInOrder) {
  answer({"y", "BOB\r", "n"});
  show(false_flag);
  EXPECT_EQ(scores(), kAce + kCharlie);
  ASSERT_EQ(device.screens.size(), 3u);
  // The prompt takes the question's place, wiped clean first.
  std::vector<std::string> naming = wide_screen({kAceLine, kBobLine, kCharlieLine}, 0);
  naming[19] = kDeletePrompt;
  EXPECT_EQ(device.screens[1], naming);
  // The table comes back from the file, two rows and the question.
  EXPECT_EQ(device.screens[2], wide_screen({kAceLine, kCharlieLine}, 0));
  EXPECT_THAT(directory_entries(), ElementsAre(score_file_name));
}

TEST_F(ScoreTableTest, DeletingNamesOneAfterAnother) {
  answer({"Y", "CHARLIE\r", "y", "ACE\r", "n"});
  show(false_flag);
  EXPECT_EQ(scores(), kBob);
  EXPECT_EQ(device.screens.back(), wide_screen({kBobLine}, 0));
}

TEST_F(ScoreTableTest, DeletingTheOnlyRowEmptiesTheFileAndReturns) {
  write_scores(kAce);
  answer({"y", "ACE\r"});
  show(false_flag);
  EXPECT_EQ(scores(), "");
  EXPECT_EQ(pc.screen.text_lines(), kBlankScreen);
  EXPECT_THAT(device.answers, IsEmpty());
  EXPECT_EQ(device.screens.size(), 2u);  // the question and the name, nothing after
}

// A name that matches no row, blank or differing in case or by a leading
// blank, brings back the same table and question.
TEST_F(ScoreTableTest, NameMatchingNoRowAsksAgain) {
  for (const std::string typed : {"ace", " BOB", "CHARLIE.", "", "BO"}) {
    SCOPED_TRACE("typed \"" + typed + "\"");
    device.screens.clear();
    answer({"y", typed + "\r", "n"});
    show(false_flag);
    ASSERT_EQ(device.screens.size(), 3u);
    EXPECT_EQ(device.screens[2], device.screens[0]);
    EXPECT_EQ(device.screens[2], wide_screen({kAceLine, kBobLine, kCharlieLine}, 0));
    EXPECT_EQ(scores(), kAce + kBob + kCharlie);
  }
}

TEST_F(ScoreTableTest, NameTypedWithAQuoteDeletesTheRowStoredWithAnApostrophe) {
  write_scores(kAce + record("O'NEIL", 2, 1, "50"));
  answer({"y", "O\"NEIL\r", "n"});
  show(false_flag);
  EXPECT_EQ(scores(), kAce);
}

// Mode 1's 40 columns: every player on two lines, the whole name with the
// percentage, then the counts under their heads; the question on row 24.
class NarrowScoreTableTest : public ScoreTableTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(set_display_mode(pc, 1), 0);
    ASSERT_EQ(pc.screen.info.text_columns, 40);
    std::string bytes;
    for (int i = 1; i <= 10; ++i) bytes += record(name(i), 100 * i, i, std::to_string(i));
    write_scores(bytes);
  }
  // Thirty characters, the last of them telling the players apart.
  static std::string name(int i) {
    return "PLAYER WITH A NAME OF THIRTY " + std::string(1, static_cast<char>('A' + i - 1));
  }
};

TEST_F(NarrowScoreTableTest, EveryRowShowsItsWholeNameAndItsNumbers) {
  answer({" "});
  show(true_flag);
  // Ranked by nothing here: the file's order is shown.
  const std::vector<std::string> screen = pc.screen.text_lines();
  EXPECT_EQ(screen[0], "             ORVANE SCORING");
  EXPECT_EQ(screen[1], "   NAME                            %");
  EXPECT_EQ(screen[2], "    ATTACKS   DESTROYED");
  EXPECT_EQ(screen[3], "PLAYER WITH A NAME OF THIRTY A     1.00");
  EXPECT_EQ(screen[4], "        100           1");
  EXPECT_EQ(screen[21], "PLAYER WITH A NAME OF THIRTY J    10.00");
  EXPECT_EQ(screen[22], "       1000          10");
  for (int i = 1; i <= 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(screen[static_cast<size_t>(1 + 2 * i)].substr(0, 30), name(i));
  }
  EXPECT_EQ(screen[23], "Press any key to continue");
  EXPECT_EQ(screen[24], "");
}

TEST_F(NarrowScoreTableTest, DeletionAsksOnRow24) {
  answer({"y", name(4) + "\r", "n"});
  show(false_flag);
  ASSERT_EQ(device.screens.size(), 3u);
  EXPECT_EQ(device.screens[0][23], kQuestion);
  EXPECT_EQ(device.screens[1][23], kDeletePrompt);
  const std::vector<std::string>& after = device.screens[2];
  EXPECT_EQ(after[9], "PLAYER WITH A NAME OF THIRTY E     5.00");
  EXPECT_EQ(after[21], "");  // nine players now
  EXPECT_EQ(after[23], kQuestion);
  EXPECT_EQ(scores().find(name(4)), std::string::npos);
}

}  // namespace
}  // namespace orvane::testing
