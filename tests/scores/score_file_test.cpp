// The score file: its record bytes, its loading (damaged files included),
// the name search and the creation at start-up.

#include "scores/score_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/pc/files.h"
#include "score_fixture.h"
#include "scores/play_totals.h"
#include "scores/score_entry.h"
#include "scores/score_table.h"
#include "support/case_names.h"

namespace orvane::testing {
namespace {

using ::testing::ElementsAre;

// Adds the two directions of the file to the shared fixture: saved writes rows and returns the
// bytes, loaded reads the bytes back into a table.
class ScoreFileTest : public ScoreTest {
 protected:
  std::string saved(const std::vector<ScoreEntry>& rows) {
    // Output mode starts the file anew, so each call leaves just the rows given. The file is
    // closed before scores() reads it, so that everything written is there.
    open_file(pc, score_file_name, FileMode::output);
    for (const ScoreEntry& row : rows) write_score_record(pc, row);
    close_file(pc);
    return scores();
  }
  ScoreTable loaded() {
    ScoreTable table = load_score_table(pc);
    close_file(pc);
    return table;
  }
};

// A row and the exact line it must become, line end included.
struct RecordCase {
  ScoreEntry row;
  std::string line;
};

// Numbers are written without padding: a half is .5 with no leading zero, and a small value goes
// over to an exponent, 100 / 32767 becoming 3.051851E-03. The 30-character name's line is spelled
// out by hand, so that case does not lean on the record helper.
TEST_F(ScoreFileTest, RecordsAreWrittenByteForByte) {
  const std::string thirty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
  const RecordCase cases[] = {
      {entry("ACE", 4, 3, 75), record("ACE", 4, 3, "75")},
      {entry("BOB", 3, 1, static_cast<float>(100.0 / 3.0)), record("BOB", 3, 1, "33.33333")},
      {entry(thirty, 1, 1, 100), "\"" + thirty + "\",1,1,100\r\n"},
      {entry("SMITH, J.", 2, 1, 50), record("SMITH, J.", 2, 1, "50")},
      {entry("  LEAD AND TRAIL  ", 0, 0, 0), record("  LEAD AND TRAIL  ", 0, 0, "0")},
      {entry("NEG", -5, 1, 0.5f), record("NEG", -5, 1, ".5")},
      {entry("TINY", 32767, 1, static_cast<float>(100.0 / 32767.0)),
       record("TINY", 32767, 1, "3.051851E-03")},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.row.name);
    EXPECT_EQ(saved({c.row}), c.line);
  }
  EXPECT_EQ(record("ACE", 4, 3, "75").size(), 41u);
  EXPECT_EQ(record("BOB", 3, 1, "33.33333").size(), 47u);
}

// The rows are chosen for what could break the reading: a comma inside a name, blanks at both
// ends, negative counts, and the two limits of a 16-bit count, 32767 and -32768.
TEST_F(ScoreFileTest, WrittenRowsReadBackInOrder) {
  const std::vector<ScoreEntry> rows = {
      entry("ACE", 4, 3, 75),
      entry("SMITH, J.", 3, 1, static_cast<float>(100.0 / 3.0)),
      entry("  LEAD AND TRAIL  ", -7, 0, 0),
      entry("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", 32767, -32768, 0.5f),
  };
  saved(rows);
  const ScoreTable table = loaded();
  ASSERT_EQ(table.count, 4);
  for (int16_t n = 1; n <= 4; ++n) {
    const ScoreEntry& want = rows[static_cast<size_t>(n - 1)];
    SCOPED_TRACE(want.name);
    EXPECT_EQ(table.row(n).name, want.name);
    EXPECT_EQ(table.row(n).attacks, want.attacks);
    EXPECT_EQ(table.row(n).destroyed, want.destroyed);
    // The 7-digit text may name a neighbouring 32-bit real.
    EXPECT_FLOAT_EQ(table.row(n).percentage, want.percentage);
  }
}

// No data at all is a valid table, not a read past the end. The file made at start-up relies on
// this, being empty until the first entry.
TEST_F(ScoreFileTest, EmptyFileIsATableWithoutRows) {
  write_scores("");
  EXPECT_EQ(loaded().count, 0);
}

// A stored score file and the rows the load makes of it.
struct FixtureLoad {
  const char* file;
  std::vector<ScoreEntry> rows;
  friend void PrintTo(const FixtureLoad& c, std::ostream* os) {
    *os << "file=" << c.file << " rows=" << c.rows.size();
  }
};

// ScoreFileTest is already a test fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second test base.
class LoadedFixture : public ScoreFileTest, public ::testing::WithParamInterface<FixtureLoad> {};

TEST_P(LoadedFixture, GivesTheRowsItHolds) {
  use_fixture(GetParam().file);
  const ScoreTable table = loaded();
  const std::vector<ScoreEntry>& rows = GetParam().rows;
  ASSERT_EQ(table.count, static_cast<int16_t>(rows.size()));
  for (int16_t n = 1; n <= table.count; ++n) {
    const ScoreEntry& want = rows[static_cast<size_t>(n - 1)];
    SCOPED_TRACE("row " + std::to_string(n));
    EXPECT_EQ(table.row(n).name, want.name);
    EXPECT_EQ(table.row(n).attacks, want.attacks);
    EXPECT_EQ(table.row(n).destroyed, want.destroyed);
    // This comparison is exact, unlike the one for rows read back after writing. The expected rows
    // therefore use 33.33333f: it is a different 32-bit value from 100.0 / 3.0 turned into a
    // float, which would fail here.
    EXPECT_EQ(table.row(n).percentage, want.percentage);
  }
}

// Row n has one hit in n attacks, so its percentage is 100 / n to six digits: row 3 has 33.3333,
// row 6 has 16.6667. The names get a zero below ten, ROW01 to ROW09, then ROW10.
std::vector<ScoreEntry> twelve_records_loaded() {
  const float percentages[] = {100, 50, 33.3333f, 25, 20, 16.6667f, 14.2857f, 12.5f, 11.1111f, 10};
  std::vector<ScoreEntry> rows;
  for (int16_t n = 1; n <= 10; ++n) {
    rows.push_back(entry((n < 10 ? "ROW0" : "ROW") + std::to_string(n), n, 1, percentages[n - 1]));
  }
  return rows;
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, LoadedFixture,
    ::testing::Values(
        // The last line may end without a line end.
        FixtureLoad{"no_final_crlf.dat", {entry("ACE", 4, 3, 75), entry("BOB", 3, 1, 33.33333f)}},
        FixtureLoad{"no_final_line_end.dat", {entry("ACE", 4, 3, 75)}},
        // Ctrl-Z ends the data, whatever follows it.
        FixtureLoad{"ctrl_z_end.dat", {entry("ACE", 4, 3, 75)}},
        FixtureLoad{"ctrl_z_after_last.dat", {entry("ACE", 4, 3, 75)}},
        // A count without digits reads as 0.
        FixtureLoad{"count_without_digits.dat", {entry("ACE", 0, 3, 75)}},
        // Lone line feeds end lines; names without quotes are padded.
        FixtureLoad{"linux_lines.dat",
                    {entry("ACE", 4, 3, 75), entry("SMITH, J.", 3, 1, 33.33333f)}},
        // An edited file of twelve records, the last of them cut short: the
        // load takes the first ten and reads no further, so the damage past
        // them is never met.
        FixtureLoad{"twelve_records.dat", twelve_records_loaded()}),
    [](const ::testing::TestParamInfo<FixtureLoad>& info) {
      return case_name(std::filesystem::path(info.param.file).stem().string());
    });

// NEW has 1 of 1, 100 percent, and replaces ROW10. It ranks second, because a row moves up only
// past a lower percentage and ROW01 has 100 as well. The rest follow in their old order.
TEST_F(ScoreFileTest, EntryIntoAnOverlongFileWritesTenRows) {
  use_fixture("twelve_records.dat");
  answer({"NEW\r", " "});
  enter_score(pc, game_id, PlayTotals{1, 1, 100});
  // Row 10 made room for the new name; the two records past it are gone.
  std::vector<std::string> names;
  const ScoreTable table = loaded();
  for (int16_t n = 1; n <= table.count; ++n) names.push_back(table.row(n).name);
  EXPECT_THAT(names, ElementsAre(name30("ROW01"), name30("NEW"), name30("ROW02"), name30("ROW03"),
                                 name30("ROW04"), name30("ROW05"), name30("ROW06"), name30("ROW07"),
                                 name30("ROW08"), name30("ROW09")));
}

// The failure is the text that the stopped program must leave on its error output.
struct Damage {
  const char* file;
  const char* failure;
  friend void PrintTo(const Damage& c, std::ostream* os) {
    *os << "file=" << c.file << " failure=" << ::testing::PrintToString(c.failure);
  }
};

class DamagedScoreFileTest : public ScoreFileTest, public ::testing::WithParamInterface<Damage> {};

// Neither operation gets as far as writing: the load stops the program with
// the platform's failure, and the file is as it was.
TEST_P(DamagedScoreFileTest, LoadStopsTheProgramAndLeavesTheFile) {
  use_fixture(GetParam().file);
  const std::string before = scores();
  // The statement runs in a child process, so the exit does not end the test and pc here stays as
  // it was. The disk is shared, though, so anything the child wrote to the file would show in the
  // comparison after it.
  EXPECT_EXIT(show_score_table(pc, game_id, false_flag), ::testing::ExitedWithCode(1),
              GetParam().failure);
  EXPECT_EQ(scores(), before);
  EXPECT_EXIT(enter_score(pc, game_id, PlayTotals{4, 3, 75}), ::testing::ExitedWithCode(1),
              GetParam().failure);
  EXPECT_EQ(scores(), before);
  // The entry must not leave a second file beside the table either.
  EXPECT_THAT(directory_entries(), ElementsAre(score_file_name));
}

// A blank last line is not taken for the end of the data: the load starts another record there and
// runs out of input, just as it does in a record cut short.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DamagedScoreFileTest,
    ::testing::Values(Damage{"blank_line_at_end.dat", "Input past end of file"},
                      Damage{"short_last_record.dat", "Input past end of file"},
                      Damage{"overflow_count.dat", "Overflow"}),
    [](const ::testing::TestParamInfo<Damage>& info) {
      return case_name(std::filesystem::path(info.param.file).stem().string());
    });

// The result is a row number from 1, and 0 means not found. Case and leading blanks count, but a
// trailing blank does not, because padding to 30 makes "ACE " and "ACE" the same. An empty name
// becomes 30 blanks and matches no row here.
TEST(FindScoreRow, MatchesAllThirtyCharactersExactly) {
  ScoreTable table;
  table.count = 4;
  table.row(1) = entry("ACE", 1, 0, 0);
  table.row(2) = entry("ace", 1, 0, 0);
  table.row(3) = entry(" ACE", 1, 0, 0);
  table.row(4) = entry("ACE", 9, 9, 100);  // a second row of one name: the first wins
  table.rows[4] = entry("ZED", 1, 0, 0);   // past count: not in the table
  const struct {
    const char* name;
    int16_t row;
  } cases[] = {{"ACE", 1},  {"ace", 2}, {" ACE", 3}, {"ACE ", 1},
               {"ACE.", 0}, {"BOB", 0}, {"ZED", 0},  {"", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(find_score_row(table, name30(c.name)), c.row);
  }
}

// The table's own typed name is used for the search, and with no rows counted the answer must
// still be 0.
TEST(FindScoreRow, EmptyTableFindsNothing) {
  ScoreTable table;
  EXPECT_EQ(find_score_row(table, table.typed_name), 0);
}

// Each quote becomes one apostrophe, so the length stays the same. Shorter names are filled with
// blanks and longer ones cut: of 33 characters the last three go.
TEST(StorableName, QuotesBecomeApostrophesAndTheNameHasThirtyCharacters) {
  EXPECT_EQ(storable_name("O\"NEIL"), name30("O'NEIL"));
  EXPECT_EQ(storable_name("\"ACE\""), name30("'ACE'"));
  EXPECT_EQ(storable_name("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456"), "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
  EXPECT_EQ(storable_name(""), std::string(30, ' '));
}

TEST_F(ScoreFileTest, StartUpCreatesAMissingFileEmpty) {
  // The check comes first so that a file left in the folder cannot make the test pass without
  // anything being created.
  ASSERT_FALSE(std::filesystem::exists(score_file_name));
  make_sure_score_file_exists(pc);
  ASSERT_TRUE(std::filesystem::exists(score_file_name));
  EXPECT_EQ(std::filesystem::file_size(score_file_name), 0u);
}

// Start-up must not open an existing file for output, which would empty it and lose the players'
// rows.
TEST_F(ScoreFileTest, StartUpKeepsAnExistingFile) {
  const std::string rows = record("ACE", 4, 3, "75") + record("BOB", 3, 1, "33.33333");
  write_scores(rows);
  make_sure_score_file_exists(pc);
  EXPECT_EQ(scores(), rows);
  EXPECT_THAT(directory_entries(), ElementsAre(score_file_name));
}

}  // namespace
}  // namespace orvane::testing
