// Recording the player's totals under a typed name, and the ranking.

#include "scores/score_entry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/pc/display.h"
#include "platform/pc/files.h"
#include "score_fixture.h"
#include "scores/play_totals.h"
#include "scores/score_file.h"

namespace orvane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

// One hit in three as a 32-bit real. The score file writes it with seven digits, as 33.33333.
float third() {
  return static_cast<float>(100.0 / 3.0);
}

// Each test sets the file with write_scores, plays one or more entries through enter, then
// compares the file's bytes from scores() or the names that a fresh load gives.
class ScoreEntryTest : public ScoreTest {
 protected:
  // Types `name` at the prompt and a key for the table that follows.
  void enter(const std::string& name, PlayTotals totals) {
    // Two answers are queued because an accepted name leads to two waits: the name with its Return
    // goes to the prompt, the blank to the ranked table.
    answer({name + "\r", " "});
    enter_score(pc, game_id, totals);
  }
  std::vector<std::string> names_in_file() {
    // Reads the table back through the program's own loader and closes the file afterwards. Rows
    // count from 1, so row(1) is rows[0], and the names come back padded to 30 characters.
    ScoreTable table = load_score_table(pc);
    close_file(pc);
    std::vector<std::string> names;
    for (int16_t n = 1; n <= table.count; ++n) names.push_back(table.row(n).name);
    return names;
  }
  // Ten players P1..P10 at 100, 90, ... 10 percent.
  std::string full_table() {
    std::string bytes;
    // Everyone has 10 attacks, and the hits fall with the number: P1 has 10 hits and 100 percent,
    // P6 has 5 and 50, P10 has 1 and 10. The rows are therefore already in rank order.
    for (int i = 1; i <= 10; ++i)
      bytes += record("P" + std::to_string(i), 10, 11 - i, std::to_string(110 - 10 * i));
    return bytes;
  }
};

TEST_F(ScoreEntryTest, FirstEntryMakesOneLineAndShowsIt) {
  write_scores("");
  enter("ACE", PlayTotals{4, 3, 75});
  EXPECT_EQ(scores(), record("ACE", 4, 3, "75"));
  // 41 bytes: the name's 30 characters and two quotes, then ",4", ",3", ",75" and the two bytes of
  // the line end.
  EXPECT_EQ(scores().size(), 41u);
  EXPECT_THAT(directory_entries(), ElementsAre(score_file_name));
  // The prompt, then the ranked table waiting for its key.
  EXPECT_THAT(
      device.printed,
      HasSubstr("ENTER YOUR NAME FOR SCORE KEEPING \nPRESS RETURN TO IGNORE THIS FEATURE "));
  ASSERT_EQ(device.screens.size(), 2u);
  // The table shows the percentage with two decimals, while the file keeps the shortest form, 75.
  EXPECT_EQ(device.screens[1][6],
            "ACE                                      4            3      75.00");
  EXPECT_EQ(device.screens[1][19], "Press any key to continue");
}

// Counts are added and the percentage is worked out anew: 4 + 2 attacks and 3 + 0 hits make 3 of
// 6, so 50. The 0 percent passed with the totals is not used.
TEST_F(ScoreEntryTest, KnownNameAddsToItsRow) {
  write_scores(record("ACE", 4, 3, "75"));
  enter("ACE", PlayTotals{2, 0, 0});
  EXPECT_EQ(scores(), record("ACE", 6, 3, "50"));
}

TEST_F(ScoreEntryTest, NewNameTakesThePercentageAsPassed) {
  write_scores(record("ACE", 4, 3, "75"));
  enter("BOB", PlayTotals{3, 1, third()});
  const std::string bob = record("BOB", 3, 1, "33.33333");
  // Six bytes more than ACE's line, as 33.33333 takes eight characters where 75 takes two.
  EXPECT_EQ(bob.size(), 47u);
  EXPECT_EQ(scores(), record("ACE", 4, 3, "75") + bob);
}

// The search compares names exactly, so none of these entries adds to another's row. All three
// lines stay apart, each with its own counts.
TEST_F(ScoreEntryTest, NamesDifferingInCaseOrALeadingBlankAreThreePlayers) {
  write_scores("");
  enter("ace", PlayTotals{1, 1, 100});
  enter("ACE", PlayTotals{2, 1, 50});
  enter(" ACE", PlayTotals{1, 0, 0});
  EXPECT_EQ(scores(),
            record("ace", 1, 1, "100") + record("ACE", 2, 1, "50") + record(" ACE", 1, 0, "0"));
}

// A blank start, whatever follows it, skips the score keeping: nothing is
// written and no table waits for a key (the spare key stays unread).
TEST_F(ScoreEntryTest, BlankNameRecordsNothingAndShowsNoTable) {
  const std::string before = record("ACE", 4, 3, "75");
  // An empty name and one of four blanks count as blank too, and letters after a long enough run
  // of blanks do not rescue a name.
  for (const std::string typed : {"", "          BOB", "    ", "          "}) {
    SCOPED_TRACE("typed \"" + typed + "\"");
    write_scores(before);
    // The pass before leaves its spare key unread. Without this clearing it would still be queued
    // when the next name is typed, and old output could hide what this pass prints.
    device.answers.clear();
    device.printed.clear();
    answer({typed + "\r", "spare"});
    enter_score(pc, game_id, PlayTotals{4, 3, 75});
    EXPECT_EQ(scores(), before);
    EXPECT_THAT(device.printed, Not(HasSubstr("ORVANE SCORING")));
    EXPECT_THAT(device.answers, ElementsAre("spare"));
  }
}

// The X is the tenth character, the last place where a letter still makes the name count. The
// leading blanks are stored as typed.
TEST_F(ScoreEntryTest, NineBlanksThenALetterIsAName) {
  write_scores("");
  enter("         X", PlayTotals{4, 3, 75});
  EXPECT_EQ(scores(), record("         X", 4, 3, "75"));
}

// The order lists the names expected in the file after the entry, best first, without their
// padding.
struct FullTableCase {
  const char* what;
  PlayTotals totals;
  std::vector<std::string> order;
};

// P10 gives up its row even to a worse player: NEW with 1 of 20, 5 percent, takes row ten from
// P10's 10 percent. With 11 of 20, 55 percent, NEW then moves up between P5 at 60 and P6 at 50.
TEST_F(ScoreEntryTest, NewNameInAFullTableReplacesRowTenThenRanks) {
  const FullTableCase cases[] = {
      {"lower than row 10",
       PlayTotals{20, 1, 5},
       {"P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8", "P9", "NEW"}},
      {"in the middle",
       PlayTotals{20, 11, 55},
       {"P1", "P2", "P3", "P4", "P5", "NEW", "P6", "P7", "P8", "P9"}},
  };
  for (const FullTableCase& c : cases) {
    SCOPED_TRACE(c.what);
    write_scores(full_table());
    enter("NEW", c.totals);
    std::vector<std::string> want;
    for (const std::string& n : c.order) want.push_back(name30(n));
    EXPECT_THAT(names_in_file(), ElementsAreArray(want));
    // The opening quote and the blank after the name tie the search to a stored name field, so P1
    // cannot match it.
    EXPECT_THAT(scores(), Not(HasSubstr("\"P10 ")));
  }
}

TEST_F(ScoreEntryTest, KnownNameInAFullTableKeepsTenRows) {
  write_scores(full_table());
  enter("P10", PlayTotals{10, 10, 100});  // 20 attacks, 11 destroyed: 55 percent
  const std::vector<std::string> names = names_in_file();
  ASSERT_EQ(names.size(), 10u);
  // Index 5 is the sixth row: 55 percent ranks below P5's 60 and above P6's 50. A name already in
  // the table adds to its own row, so nobody is dropped.
  EXPECT_EQ(names[5], name30("P10"));
  EXPECT_THAT(scores(), HasSubstr(record("P10", 20, 11, "55")));
}

// The row's percentage comes from its sums, never from the totals', and no
// sum without hits is divided.
TEST_F(ScoreEntryTest, RowPercentageFollowsTheSums) {
  // Both sums stop at 32767 instead of wrapping: 32760 + 10 and 32765 + 5 would each give 32770.
  // In the last case attacks stay at 32767 while hits rise to 2, and 200 / 32767 is 6.103702E-03.
  // In the edited file -1 + 1 gives 0 attacks, and the percentage stays 0 although there are 2
  // hits.
  const struct {
    const char* what;
    std::string before;
    PlayTotals totals;
    std::string after;
  } cases[] = {
      {"no hits yet", record("ACE", 3, 0, "0"), PlayTotals{2, 0, 0}, record("ACE", 5, 0, "0")},
      {"a third", record("ACE", 2, 1, "50"), PlayTotals{1, 0, 0}, record("ACE", 3, 1, "33.33333")},
      {"hits without attacks (an edited file)", record("ACE", -1, 2, "0"), PlayTotals{1, 0, 0},
       record("ACE", 0, 2, "0")},
      {"held at 32767", record("ACE", 32760, 32765, "100"), PlayTotals{10, 5, 50},
       record("ACE", 32767, 32767, "100")},
      {"attacks held, hits still counted", record("ACE", 32767, 1, "0"), PlayTotals{1, 1, 100},
       record("ACE", 32767, 2, "6.103702E-03")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The file is written afresh for each case, so no sums carry over from the one before.
    write_scores(c.before);
    enter("ACE", c.totals);
    EXPECT_EQ(scores(), c.after);
  }
}

// A quote inside the name would end the quoted field early when the file is read, so it has to be
// replaced before storing. The comma may stay, being inside the quotes. The same replacement must
// come before the search, or the second entry would add a new row instead of reaching 4 attacks
// and 2 hits.
TEST_F(ScoreEntryTest, TypedQuoteIsStoredAsAnApostropheAndReadsBack) {
  write_scores("");
  enter("O\"NEIL, \"SKIP\"", PlayTotals{2, 1, 50});
  EXPECT_EQ(scores(), record("O'NEIL, 'SKIP'", 2, 1, "50"));
  EXPECT_THAT(names_in_file(), ElementsAre(name30("O'NEIL, 'SKIP'")));
  // Typed the same way again, it finds its row.
  enter("O\"NEIL, \"SKIP\"", PlayTotals{2, 1, 50});
  EXPECT_EQ(scores(), record("O'NEIL, 'SKIP'", 4, 2, "50"));
}

// 36 characters are typed and 30 kept. The cut comes before the search, so the entry adds to the
// existing row: 1 of 2, 50 percent.
TEST_F(ScoreEntryTest, NameLongerThanThirtyMatchesItsFirstThirty) {
  write_scores(record("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", 1, 1, "100"));
  enter("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", PlayTotals{1, 0, 0});
  EXPECT_EQ(scores(), record("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", 2, 1, "50"));
}

// Names are single letters in the order of the rows, A for the first, B for the second. The checks
// below work out a row's starting place from its letter.
struct RankCase {
  std::vector<std::pair<std::string, float>> rows;
  std::vector<std::string> order;
};

// The orders are those of an exchange that compares each place with every later one and swaps only
// when the later is strictly higher. Equal rows can therefore change order: with A 50, B 50, C 60,
// C swaps with A and leaves C, B, A. A stable sort would give C, A, B and fail here.
TEST(RankScoreTable, ExchangeSortHighestFirst) {
  const RankCase cases[] = {
      {{{"A", 50}, {"B", 50}, {"C", 60}}, {"C", "B", "A"}},
      {{{"A", 50}, {"B", 60}, {"C", 50}, {"D", 60}}, {"B", "D", "C", "A"}},
      {{{"A", 10}, {"B", 20}, {"C", 30}}, {"C", "B", "A"}},
      {{{"A", 30}, {"B", 30}, {"C", 30}}, {"A", "B", "C"}},
      {{{"A", 0}, {"B", 33.333332f}, {"C", 33.33333f}}, {"B", "C", "A"}},
      {{{"A", 5}}, {"A"}},
      {{}, {}},
  };
  for (const RankCase& c : cases) {
    ScoreTable table;
    table.count = static_cast<int16_t>(c.rows.size());
    for (size_t i = 0; i < c.rows.size(); ++i) {
      table.rows[i] = entry(c.rows[i].first, static_cast<int16_t>(i + 1), 0, c.rows[i].second);
    }
    rank_score_table(table);
    std::string got, want;
    for (int16_t n = 1; n <= table.count; ++n) got += table.row(n).name.substr(0, 1);
    for (const std::string& n : c.order) want += n;
    EXPECT_EQ(got, want);
    // Rows move whole: each name keeps its own counts.
    for (int16_t n = 1; n <= table.count; ++n) {
      // The letter gives the starting index: D was rows[3] and was given 4 attacks, so it must
      // still have 4 wherever it ends up.
      const size_t from = static_cast<size_t>(table.row(n).name[0] - 'A');
      EXPECT_EQ(table.row(n).attacks, static_cast<int16_t>(from + 1));
      EXPECT_EQ(table.row(n).percentage, c.rows[from].second);
    }
  }
}

// C has the highest percentage and would come first if the sort looked beyond count. It has to
// stay in row 3 while A and B change places.
TEST(RankScoreTable, RowsPastTheCountStayOut) {
  ScoreTable table;
  table.count = 2;
  table.row(1) = entry("A", 1, 0, 10);
  table.row(2) = entry("B", 1, 0, 20);
  table.row(3) = entry("C", 1, 0, 90);
  rank_score_table(table);
  EXPECT_EQ(table.row(1).name, name30("B"));
  EXPECT_EQ(table.row(2).name, name30("A"));
  EXPECT_EQ(table.row(3).name, name30("C"));
}

// ---- The entry on the screen ---------------------------------------------------

// Keeps the whole screen, picture and text, at every wait for an answer.
class PictureKeepingDevice : public AnsweringDevice {
 public:
  std::vector<Screen> pictures;
  void wait_for_input(WaitKind kind, double until, const Screen& picture,
                      DeviceAnswer& answer) override {
    // A picture is kept only when a new queued answer is about to be taken, not at the waits
    // between the characters of one answer. It is copied before the base class hands over the
    // answer, so it shows the screen as the player saw it then.
    if (pending.empty() && !answers.empty()) pictures.push_back(picture);
    AnsweringDevice::wait_for_input(kind, until, picture, answer);
  }
};

// The rows are the text expected from first_row down to the bottom of the screen, so their number
// must match: 24 goes with two rows, 23 with three.
struct EntryScreenCase {
  int16_t mode;
  int first_row;  // of the entry; everything above it stays as it was
  std::vector<std::string> rows;
  friend void PrintTo(const EntryScreenCase& c, std::ostream* os) { *os << "mode " << c.mode; }
};

// It ends in a letter, not a blank, so losing the thirtieth character would show in the expected
// rows.
constexpr const char* thirty_characters = "PLAYER WITH A NAME OF THIRTY Z";

class EntryScreen : public ::testing::TestWithParam<EntryScreenCase> {};

// An abandoned run's screen: the camera frame, and the new-run question as
// the run cycle leaves it, the cursor on row 24 below it. A name of 30
// characters is typed: nothing wraps, nothing above the entry moves.
TEST_P(EntryScreen, AThirtyCharacterNameFitsAndLeavesTheScreenAboveAsItWas) {
  const EntryScreenCase& c = GetParam();
  TempDir dir;
  write_file(score_file_name, "");
  PictureKeepingDevice device;
  Platform pc{device};
  ASSERT_EQ(set_display_mode(pc, c.mode), 0);
  set_world_window(pc, -1.9f, -1.5f, 1.9f, 1.1f);
  draw_line(pc, -1, -1, 1, 1, -1, LineKind::box);
  // The line runs from corner to corner of the world window, so a picture scrolled by even one row
  // would differ from the one kept. A blank background would hide such a move.
  draw_line(pc, -1.9f, -1.5f, 1.9f, 1.1f, -1, LineKind::line);
  // Two lines printed from row 22 leave the cursor on row 24, whichever way the question is split.
  move_cursor(pc, 22, 1);
  if (pc.screen.info.text_columns == 80) {
    print_text(pc, " ESC pressed.  Start new run?  (Enter Y or N; y or n)", EndLine::yes);
    print_text(pc, std::string(40, ' '), EndLine::yes);
  } else {
    print_text(pc, " ESC pressed.  Start new run?", EndLine::yes);
    print_text(pc, " (Enter Y or N; y or n)                 ", EndLine::yes);
  }
  ASSERT_EQ(pc.screen.cursor_row, 24);
  const Screen before = pc.screen;

  // Name and Return are separate answers so that a wait falls between them. That gives three
  // pictures: the empty prompt, the name typed, and the table.
  device.answers = {thirty_characters, "\r", " "};
  enter_score(pc, game_id, PlayTotals{1, 1, 100});
  ASSERT_EQ(device.pictures.size(), 3u);
  const Screen& typed = device.pictures[1];  // the whole name typed, before Enter

  const std::vector<std::string> lines = typed.text_lines();
  const std::vector<std::string> old_lines = before.text_lines();
  // Screen rows count from 1 and lines from 0: with first_row 24, the 23 lines at indexes 0 to 22
  // must be unchanged.
  const auto above = static_cast<size_t>(c.first_row - 1);
  for (size_t row = 0; row < above; ++row) EXPECT_EQ(lines[row], old_lines[row]) << row + 1;
  EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(above), lines.end()),
            c.rows);
  EXPECT_EQ(typed.cursor_row, 25);
  // Text rows turned into pixels: in mode 9, 23 rows of 14 lines, each 640 wide, make 206080.
  const auto picture_above =
      static_cast<long>(above * static_cast<size_t>(typed.info.width * typed.info.cell_height));
  EXPECT_TRUE(std::equal(before.pixels.begin(), before.pixels.begin() + picture_above,
                         typed.pixels.begin()))
      << "the picture above the entry moved";
  EXPECT_EQ(read_file(score_file_name), record(thirty_characters, 1, 1, "100"));
}

// 80 columns: the name follows the prompt on row 25. Mode 1's 40: the prompt
// keeps its row and the name has the bottom row to itself; the entry's three
// rows take the answered question's second row.
INSTANTIATE_TEST_SUITE_P(
    Modes, EntryScreen,
    ::testing::Values(EntryScreenCase{9,
                                      24,
                                      {"ENTER YOUR NAME FOR SCORE KEEPING",
                                       std::string("PRESS RETURN TO IGNORE THIS FEATURE ") +
                                           thirty_characters}},
                      EntryScreenCase{1,
                                      23,
                                      {"ENTER YOUR NAME FOR SCORE KEEPING",
                                       "PRESS RETURN TO IGNORE THIS FEATURE", thirty_characters}}),
    [](const ::testing::TestParamInfo<EntryScreenCase>& info) {
      return "mode_" + std::to_string(info.param.mode);
    });

}  // namespace
}  // namespace orvane::testing
