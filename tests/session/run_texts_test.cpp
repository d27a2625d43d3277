// The run's texts on the whole screen, in 80 columns and in mode 1's 40: the
// ESC prompt over the abandoned picture, and the assessment and the new-run
// prompt after an impact, each as the text grid the runner leaves.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/runner.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using testing::run_headless;
using testing::trace_event;
using testing::trace_field;

// The grid as the runner writes it: 25 rows, trailing blanks dropped; rows
// not named are empty.
std::string grid(const std::vector<std::pair<int, std::string>>& rows) {
  std::vector<std::string> lines(25);
  for (const auto& [row, text] : rows) lines[static_cast<size_t>(row - 1)] = text;
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

std::string assessment_of(const testing::RunResult& r) {
  for (const std::string& line : r.trace) {
    if (trace_event(line) == "impact") {
      const std::string quoted = trace_field(line, "assessment");
      return quoted.substr(1, quoted.size() - 2);
    }
  }
  return "";
}

struct TextsCase {
  const char* adapter;
  int columns;
};

void PrintTo(const TextsCase& c, std::ostream* os) {
  *os << "adapter " << c.adapter << " in " << c.columns << " columns";
}

class RunTexts : public ::testing::TestWithParam<TextsCase> {};

TEST_P(RunTexts, TheEscPromptBlanksTheHintOnRow23) {
  testing::TempDir dir;
  // The script ends at the prompt: the runner leaves the screen as it stands.
  const testing::RunResult r =
      run_headless("wait 5\nkey Esc\n", std::string("--adapter ") + GetParam().adapter);
  ASSERT_EQ(r.status, 3) << r.err;
  if (GetParam().columns == 80) {
    EXPECT_EQ(r.text, grid({{22, " ESC pressed.  Start new run?  (Enter Y or N; y or n)"}}));
  } else {
    EXPECT_EQ(r.text, grid({{22, " ESC pressed.  Start new run?"},  //
                            {23, " (Enter Y or N; y or n)"}}));
  }
}

TEST_P(RunTexts, AfterAnImpactTheAssessmentOnRow10AndThePromptOnRow22) {
  testing::TempDir dir;
  const testing::RunResult r =
      run_headless("wait 45\n", std::string("--adapter ") + GetParam().adapter);
  ASSERT_EQ(r.status, 3) << r.err;
  const std::string assessment = assessment_of(r);
  ASSERT_TRUE(assessment == "HIT" || assessment == "MISS") << assessment;
  if (GetParam().columns == 80) {
    EXPECT_EQ(r.text, grid({{10, " BDA (Bomb Damage Assessment) indicates a " + assessment},
                            {22, "  Start a new run?  (Enter Y or N; y or n)"}}));
  } else {
    EXPECT_EQ(r.text, grid({{10, " BDA (Bomb Damage Assessment) indicates"},
                            {11, " a " + assessment},
                            {22, "  Start a new run?"},
                            {23, "  (Enter Y or N; y or n)"}}));
  }
}

// The entry prints from where the prompt's blanks leave the cursor, row 24.
// In 80 columns the name follows the prompt on row 25; in mode 1's 40 the
// prompt keeps a row of its own and the name has the bottom row, so the
// entry's three rows begin on row 23, over the question's answered half, and
// a name of 30 characters neither wraps nor scrolls the screen.
TEST_P(RunTexts, TheNameEntryEndsOnTheBottomRowBelowThePrompt) {
  testing::TempDir dir;
  const std::string name = "PLAYER WITH A NAME OF THIRTY Z";
  const testing::RunResult r = run_headless(
      "wait 45\nkey n\nwait 46\ntext entry.txt\ntype " + name + "\nwait 47\ntext typed.txt\n",
      std::string("--adapter ") + GetParam().adapter);
  ASSERT_EQ(r.status, 3) << r.err;
  const std::string assessment = assessment_of(r);
  if (GetParam().columns == 80) {
    const std::vector<std::pair<int, std::string>> above = {
        {10, " BDA (Bomb Damage Assessment) indicates a " + assessment},
        {22, "  Start a new run?  (Enter Y or N; y or n)"},
        {24, "ENTER YOUR NAME FOR SCORE KEEPING"}};
    auto entry = above;
    entry.push_back({25, "PRESS RETURN TO IGNORE THIS FEATURE"});
    auto typed = above;
    typed.push_back({25, "PRESS RETURN TO IGNORE THIS FEATURE " + name});
    EXPECT_EQ(testing::read_file("entry.txt"), grid(entry));
    EXPECT_EQ(testing::read_file("typed.txt"), grid(typed));
  } else {
    const std::vector<std::pair<int, std::string>> above = {
        {10, " BDA (Bomb Damage Assessment) indicates"},
        {11, " a " + assessment},
        {22, "  Start a new run?"},
        {23, "ENTER YOUR NAME FOR SCORE KEEPING"},
        {24, "PRESS RETURN TO IGNORE THIS FEATURE"}};
    auto typed = above;
    typed.push_back({25, name});
    EXPECT_EQ(testing::read_file("entry.txt"), grid(above));
    EXPECT_EQ(testing::read_file("typed.txt"), grid(typed));
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, RunTexts,
                         ::testing::Values(TextsCase{"9", 80}, TextsCase{"2", 80},
                                           TextsCase{"1", 40}),
                         ::orvane::testing::NamedByFields{});

}  // namespace
}  // namespace orvane
