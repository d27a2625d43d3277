// The README's examples of the runner, run as a reader would run them: each
// command block taken from README.md itself and run by the shell in a fresh
// folder, with the runner where the README's set-up puts it
// (build/release/orvane-headless, which scripts/play builds) as a link to the
// runner under test. A changed option, path or output in the README, or in
// the runner, fails here; so does a comment that claims what is not printed.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

const fs::path kSource = fs::path(ORVANE_TEST_DATA).parent_path().parent_path();
// Where the README's set-up leaves the runner, from the clone's top.
const fs::path kRunnerPath = "build/release/orvane-headless";

struct Block {
  std::string info;  // what follows the opening fence: sh, or nothing
  std::vector<std::string> lines;
};

// Every fenced block of the README, in order.
std::vector<Block> readme_blocks() {
  std::istringstream in(read_file(kSource / "README.md"));
  std::vector<Block> blocks;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("```", 0) == 0) {
      inside = !inside;
      if (inside) blocks.push_back({line.substr(3), {}});
    } else if (inside) {
      blocks.back().lines.push_back(line);
    }
  }
  return blocks;
}

// The one shell block that holds `marker`; an empty block if none does.
Block block_with(const std::string& marker) {
  Block found;
  int count = 0;
  for (const Block& b : readme_blocks()) {
    for (const std::string& line : b.lines) {
      if (line.find(marker) != std::string::npos) {
        found = b;
        ++count;
        break;
      }
    }
  }
  EXPECT_EQ(count, 1) << "README blocks holding " << marker;
  EXPECT_EQ(found.info, "sh") << marker;
  return found;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// A shell comment's text after "# ", where the line has one outside the
// heredoc; empty when it has none.
std::string claim_of(const std::string& line) {
  const size_t hash = line.find("  #");
  if (hash == std::string::npos) return "";
  const size_t text = line.find_first_not_of(' ', hash + 3);
  return text == std::string::npos ? "" : line.substr(text);
}

struct Shell {
  int status = -1;
  std::string out, err;
};

// The text run by /bin/sh in the current folder, as the README's blocks
// are marked (sh).
Shell run_shell(const std::string& text) {
  write_file("example.sh", text);
  const int raw = std::system("sh example.sh >example.out 2>example.err </dev/null");
  Shell r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  r.out = read_file("example.out");
  r.err = read_file("example.err");
  fs::remove("example.sh");
  fs::remove("example.out");
  fs::remove("example.err");
  return r;
}

// The runner under test where the README's set-up makes it.
void place_the_runner() {
  fs::create_directories(kRunnerPath.parent_path());
  fs::create_symlink(ORVANE_HEADLESS, kRunnerPath);
}

TEST(ReadmeExamples, ThePlaySetUpBuildsTheRunnerWhereTheExamplesLookForIt) {
  // scripts/play configures the release preset and builds its folder.
  const std::string play = read_file(kSource / "scripts" / "play");
  EXPECT_THAT(play, HasSubstr("--preset release"));
  EXPECT_THAT(play,
              HasSubstr("cmake --build \"$root/" + kRunnerPath.parent_path().string() + "\""));
  // The examples start it from there.
  for (const char* marker : {"<<'KEYS'", "--replay flight.orv --screen"}) {
    EXPECT_THAT(joined(block_with(marker).lines), HasSubstr(kRunnerPath.string() + " "));
  }
}

// The whole session of the README's runner example: the script written by
// its heredoc, the runner's exit status and the table it leaves, as the
// block's comments claim them.
TEST(ReadmeExamples, TheRunnersWholeSessionEndsAsItsCommentsSay) {
  TempDir dir;
  place_the_runner();
  const Block block = block_with("<<'KEYS'");
  ASSERT_FALSE(block.lines.empty());
  // After the heredoc: what each command prints, from its comment.
  std::string expected_out;
  bool in_heredoc = false;
  int claims = 0;
  for (const std::string& line : block.lines) {
    if (line.find("<<'KEYS'") != std::string::npos) in_heredoc = true;
    if (in_heredoc) {
      in_heredoc = line != "KEYS";
      continue;
    }
    const std::string claim = claim_of(line);
    if (line.rfind("echo \"exit status $?\"", 0) == 0) {
      expected_out += "exit status " + claim + "\n";
      ++claims;
    } else if (line.rfind("cat ", 0) == 0) {
      expected_out += claim + "\r\n";  // the table's records end as the PC ends them
      ++claims;
    }
  }
  EXPECT_EQ(claims, 2) << "the exit status and the table";
  const Shell r = run_shell(joined(block.lines));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, expected_out);
  // What the script's snaps and texts name is there.
  for (const char* made : {"early.png", "low.png", "report.txt", "table.txt", "final.txt"}) {
    EXPECT_TRUE(fs::is_regular_file(made)) << made;
  }
  EXPECT_THAT(read_file("report.txt"), ::testing::AnyOf(HasSubstr("HIT"), HasSubstr("MISS")));
  EXPECT_THAT(read_file("table.txt"), HasSubstr("ACE"));
}

// The README's replay: its first two lines need a window, so the flight is
// recorded here by the runner's --record from the README's own session
// script; the runner's line then runs as it stands, and its files are the
// recorded session's, byte for byte.
TEST(ReadmeExamples, TheReplayGivesTheRecordedSessionsFiles) {
  TempDir dir;
  place_the_runner();
  const Block session = block_with("<<'KEYS'");
  std::vector<std::string> heredoc;
  bool in_heredoc = false;
  for (const std::string& line : session.lines) {
    if (line.find("<<'KEYS'") != std::string::npos) in_heredoc = true;
    if (in_heredoc) heredoc.push_back(line);
    if (line == "KEYS") break;
  }
  ASSERT_EQ(run_shell(joined(heredoc)).status, 0);
  ASSERT_TRUE(fs::is_regular_file("session.keys"));
  const Shell recorded = run_shell(kRunnerPath.string() +
                                   " --keys session.keys --record flight.orv --trace recorded.trace"
                                   " --screen recorded.png --text recorded.txt\n");
  ASSERT_EQ(recorded.status, 0) << recorded.err;

  const Block block = block_with("--replay flight.orv --screen");
  std::vector<std::string> runnable;
  std::vector<std::string> in_window;
  for (const std::string& line : block.lines) {
    (line.rfind("orvane ", 0) == 0 ? in_window : runnable).push_back(line);
  }
  ASSERT_EQ(in_window.size(), 2u);
  EXPECT_THAT(in_window[0], ::testing::StartsWith("orvane --record flight.orv "));
  EXPECT_THAT(in_window[1], ::testing::StartsWith("orvane --replay flight.orv "));
  ASSERT_FALSE(fs::exists("shots"));
  const Shell r = run_shell(joined(runnable));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file("flight.trace"), read_file("recorded.trace"));
  EXPECT_EQ(read_file("last.txt"), read_file("recorded.txt"));
  EXPECT_EQ(read_file("last.png"), read_file("recorded.png"));
  EXPECT_EQ(read_file("after.dat"), read_file("ORVSA$4.DAT"));
  EXPECT_FALSE(read_file("after.dat").empty());
  // A session that saved no picture leaves its pictures' folder made and
  // empty.
  EXPECT_TRUE(fs::is_directory("shots"));
  EXPECT_TRUE(fs::is_empty("shots"));
}

}  // namespace
}  // namespace orvane
