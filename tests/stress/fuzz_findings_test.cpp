// What the fuzzers found, kept: each finding as the whole program meets it,
// or as the rule it showed. Their inputs lie in fuzz/corpus as well.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/pc/number_text.h"
#include "stress_support.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

class FuzzFinding : public ::testing::Test {
 protected:
  TempDir scratch;

  Session run(const std::string& script) const {
    Launch l;
    l.dir = scratch.path();
    l.scratch = scratch.path();
    l.script = script;
    return run_session(l);
  }
};

// fuzz/corpus/score_file_fuzz/quote_in_bare_name.dat: a name without quotes
// around it, edited in by hand, may hold a double quote. Saved as it was,
// inside quotes, it ended early, and every later start failed with "Input
// past end of file". It is read as an apostrophe, the way a typed quote is
// stored.
TEST_F(FuzzFinding, AQuoteInAnEditedNameSurvivesASaveAndTheNextStart) {
  write_file(kScoreFile, "AB\"C,1,1,100\r\n");
  const Session entry =
      run("wait 3\nkey n\nwait 5\nkey Esc n\ntype NEW\nkey Enter Space Space Space\n");
  ASSERT_EQ(entry.status, 0) << entry.err;
  EXPECT_EQ(read_file(kScoreFile),
            table_bytes({score_row("AB'C", 1, 1, 100.0f), score_row("NEW", 1, 0, 0.0f)}));

  const Session next = run("wait 3\ntext table.txt\nkey n\n");
  EXPECT_EQ(next.status, 3) << next.err;
  EXPECT_THAT(read_file("table.txt"), ::testing::HasSubstr("AB'C  "));

  // Typed as it stands in the file, the name finds its row.
  const Session deletion = run("wait 3\nkey y\ntype AB\"C\nkey Enter\nwait 4\nkey n\n");
  EXPECT_EQ(deletion.status, 3) << deletion.err;
  EXPECT_EQ(read_file(kScoreFile), table_bytes({score_row("NEW", 1, 0, 0.0f)}));
}

// fuzz/corpus/number_text_fuzz/decade_edge_1e28 and decade_edge_1e-38: seven
// digits that fall on a power of ten whose nearest real lies below it read
// back as that real, which is written with seven nines. No percentage the game
// makes lies there: each one is written alike when a loaded table is saved
// again.
TEST_F(FuzzFinding, EveryPercentageTheGameMakesKeepsItsTextWhenSavedAgain) {
  for (int attacks = 1; attacks <= 200; ++attacks) {
    for (int destroyed = 0; destroyed <= attacks; ++destroyed) {
      const auto percentage = static_cast<float>(static_cast<double>(destroyed) / attacks * 100.0);
      const std::string text = real_text(percentage);
      ASSERT_EQ(real_text(real_value(text)), text) << destroyed << " of " << attacks;
    }
  }
  // The smallest percentage a 16-bit count can make, and the largest.
  for (const float percentage : {100.0f / 32767, 32766.0f / 32767 * 100}) {
    const std::string text = real_text(percentage);
    EXPECT_EQ(real_text(real_value(text)), text);
  }

  // Beyond the game's range the text settles after one more save.
  EXPECT_EQ(real_text(real_value("1E+28")), "9.999999E+27");
  EXPECT_EQ(real_text(real_value("9.999999E+27")), "9.999999E+27");
}

}  // namespace
}  // namespace orvane::testing
