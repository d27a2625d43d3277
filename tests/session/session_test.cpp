// Whole sessions through orvane-headless: the order of events, the screens,
// the score file and the exit status.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "sim/run_state.h"
#include "support/case_names.h"
#include "support/runner.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using orvane::testing::NamedByFields;

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::read_file;
using testing::run_headless;
using testing::trace_event;
using testing::trace_events;
using testing::trace_field;

// Title (about 2 s), the table on file kept ("n" at 3 s), a run steered onto
// the hit square at noon, "y", a run abandoned with ESC, "n", a name, the
// table, the two closing pages.
constexpr const char* kWholeSession = R"(# a whole session
wait 3
key n
wait 3.10
key End End End End End End End End End End
key Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down
wait 30.90
key End
wait 34.50
key PgUp
wait 36.20
key End
wait 36.80
key Right
wait 45
key y
wait 47
key Esc
wait 48
key n
type ACE
key Enter
wait 49
key x
wait 50
key Space
wait 51
key F1
)";

std::vector<std::string> collapsed(const std::vector<std::string>& events) {
  std::vector<std::string> out;
  for (const std::string& e : events) {
    if (out.empty() || out.back() != e) out.push_back(e);
  }
  return out;
}

constexpr const char* kKestrel = "\"KESTREL                       \",8,6,75\r\n";

TEST(Session, ASteeredHitAndAnEscapeEnterOneHitInTwoAttacks) {
  testing::TempDir dir;
  testing::write_file("ORVSA$4.DAT", kKestrel);
  const testing::RunResult r = run_headless(kWholeSession);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(collapsed(trace_events(r)),
              ElementsAre("calibration", "display", "setup", "frame", "impact", "run_end", "setup",
                          "frame", "escape", "run_end"));
  EXPECT_EQ(trace_field(r.trace[1], "display_mode"), "9");
  const auto impact = std::find_if(r.trace.begin(), r.trace.end(), [](const std::string& line) {
    return trace_event(line) == "impact";
  });
  ASSERT_NE(impact, r.trace.end());
  EXPECT_EQ(trace_field(*impact, "assessment"), "\"HIT\"");

  const std::string& last = r.trace.back();
  EXPECT_EQ(trace_field(last, "attacks"), "2");
  EXPECT_EQ(trace_field(last, "destroyed"), "1");
  EXPECT_EQ(trace_field(last, "percentage"), "50");
  // ACE's row, ranked under KESTREL's 75 per cent.
  EXPECT_EQ(read_file("ORVSA$4.DAT"),
            std::string(kKestrel) + "\"ACE                           \",2,1,50\r\n");
  // The program ends on a cleared text screen.
  EXPECT_EQ(r.text, std::string(25, '\n'));
}

TEST(Session, TheSameScriptGivesTheSameSessionByteForByte) {
  testing::TempDir dir;
  testing::write_file("ORVSA$4.DAT", kKestrel);
  const testing::RunResult first = run_headless(kWholeSession, "--clock 3600.5");
  testing::write_file("ORVSA$4.DAT", kKestrel);
  const testing::RunResult second = run_headless(kWholeSession, "--clock 3600.5");
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.trace, second.trace);
  EXPECT_EQ(first.text, second.text);
  // Another clock seeds other scenarios.
  testing::write_file("ORVSA$4.DAT", kKestrel);
  const testing::RunResult other = run_headless(kWholeSession, "--clock 7200");
  EXPECT_NE(first.trace, other.trace);
}

// The frames of the trace follow the flight as the game describes it: the
// bomb falls 30 units a frame (300 a second, ten frames a second); each frame
// the drift changes its velocity, and a steering key one step more the other
// way; it moves by its velocity over the frame; the target area is seen at
// its size over the height.
TEST(Session, TheTraceFollowsTheFlightFrameByFrame) {
  testing::TempDir dir;
  const testing::RunResult r =
      run_headless("wait 3\nkey Right Right Up 9 1\nwait 10\nkey Left Left Left Down\nwait 60\n");
  ASSERT_EQ(r.status, 3) << r.err;  // the script ends at the new-run prompt
  // The key's direction on the ground: right and up are positive.
  const std::pair<int, int> kDirections[] = {{0, 0},  {1, 0},   {1, 1},  {0, 1}, {-1, 1},
                                             {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
  float drift_x = 0, drift_y = 0, vel_x = 0, vel_y = 0, bomb_x = 0, bomb_y = 0, height = 0;
  int frames = 0, steered = 0;
  for (const std::string& line : r.trace) {
    const std::string event = trace_event(line);
    if (event == "setup") {
      drift_x = testing::trace_real(line, "drift_x");
      drift_y = testing::trace_real(line, "drift_y");
      vel_x = testing::trace_real(line, "vel_x");
      vel_y = testing::trace_real(line, "vel_y");
      bomb_x = testing::trace_real(line, "bomb_x");
      bomb_y = testing::trace_real(line, "bomb_y");
      height = testing::trace_real(line, "height");
      ASSERT_EQ(testing::trace_real(line, "vel_z"), -300.0f);
    } else if (event == "frame") {
      SCOPED_TRACE(line);
      ++frames;
      const int command = std::stoi(trace_field(line, "steer_command"));
      ASSERT_GE(command, 0);
      ASSERT_LE(command, 8);
      if (command != 0) ++steered;
      const auto [dx, dy] = kDirections[command];
      const float new_vel_x = testing::trace_real(line, "vel_x");
      const float new_vel_y = testing::trace_real(line, "vel_y");
      EXPECT_NEAR(new_vel_x - vel_x, drift_x - static_cast<float>(dx) * steer_step, 1e-3);
      EXPECT_NEAR(new_vel_y - vel_y, drift_y - static_cast<float>(dy) * steer_step, 1e-3);
      vel_x = new_vel_x;
      vel_y = new_vel_y;
      const float new_bomb_x = testing::trace_real(line, "bomb_x");
      const float new_bomb_y = testing::trace_real(line, "bomb_y");
      EXPECT_NEAR(new_bomb_x - bomb_x, vel_x * 0.1, 1e-3);
      EXPECT_NEAR(new_bomb_y - bomb_y, vel_y * 0.1, 1e-3);
      bomb_x = new_bomb_x;
      bomb_y = new_bomb_y;
      const float new_height = testing::trace_real(line, "height");
      EXPECT_NEAR(new_height - height, -30.0, 1e-3);
      height = new_height;
      if (height > 1) {
        EXPECT_NEAR(testing::trace_real(line, "view_scale"), 1 / height, 1e-9);
        const std::vector<float> p = testing::trace_reals(line, "picture");
        ASSERT_EQ(p.size(), 8u);
        // The sides, to the rounding of the corners' 32-bit values.
        const auto side = [&p](size_t from, size_t to) {
          return std::pair{p[to] - p[from], 1e-6 * (std::fabs(p[from]) + std::fabs(p[to]))};
        };
        for (const auto& [from, to, size] :
             {std::tuple{0u, 2u, 100.0f}, {1u, 3u, 100.0f}, {4u, 6u, 10.0f}, {5u, 7u, 10.0f}}) {
          const auto [length, rounding] = side(from, to);
          EXPECT_NEAR(length, size / height, rounding + 1e-6) << from << "-" << to;
        }
      }
      if (::testing::Test::HasFailure()) return;
    }
  }
  EXPECT_GE(frames, 300);
  EXPECT_EQ(steered, 9);  // one key a frame
}

TEST(Session, FramesFollowTheFrameClockTenASecond) {
  testing::TempDir dir;
  const testing::RunResult r = run_headless("wait 60\n");
  std::vector<float> clocks;
  for (const std::string& line : r.trace) {
    if (trace_event(line) == "frame") clocks.push_back(testing::trace_real(line, "frame_clock"));
  }
  ASSERT_GE(clocks.size(), 300u);
  for (size_t i = 1; i < clocks.size(); ++i) {
    EXPECT_NEAR(clocks[i] - clocks[i - 1], 0.1f, 0.005f) << i;
  }
}

TEST(Session, EscapeInTheFirstFrameCountsAnAttackOnly) {
  testing::TempDir dir;
  // The key is pressed at the start, before the title's pause, which it does
  // not shorten; it stays unread until the first frame reads it (an empty
  // table asks nothing).
  const testing::RunResult r = run_headless("key Esc\n");
  ASSERT_EQ(r.status, 3) << r.err;
  EXPECT_THAT(collapsed(trace_events(r)),
              ElementsAre("calibration", "display", "setup", "escape", "run_end"));
  EXPECT_EQ(trace_field(r.trace.back(), "attacks"), "1");
  EXPECT_EQ(trace_field(r.trace.back(), "destroyed"), "0");
  EXPECT_EQ(trace_field(r.trace.back(), "percentage"), "0");
  // The ESC prompt stands on rows 22 and 23 over the camera view.
  EXPECT_THAT(r.text, HasSubstr(" ESC pressed.  Start new run?  (Enter Y or N; y or n)"));
  EXPECT_THAT(r.text, ::testing::Not(HasSubstr("Press ESC to stop present run")));
}

// With a table on file, the key that ends the title's pause is the one that
// answers the deletion question; a key typed before the pause does not
// shorten it, but answers the question all the same.
TEST(Session, AKeyDuringTheTitlesPauseEndsItAndAnswersTheQuestion) {
  testing::TempDir dir;
  const std::string table = "\"ACE                           \",4,3,75\r\n";
  struct Case {
    const char* script;
    float run_starts_after;
    float run_starts_before;
  };
  for (const Case& c : {Case{"wait 0.5\nkey n\n", 0.4f, 0.65f}, Case{"key n\n", 1.85f, 2.15f}}) {
    testing::write_file("ORVSA$4.DAT", table);
    const testing::RunResult r = run_headless(c.script);
    ASSERT_EQ(r.status, 3) << r.err;
    ASSERT_GE(r.trace.size(), 3u);
    ASSERT_EQ(trace_event(r.trace[2]), "setup");
    const float start = testing::trace_real(r.trace[2], "frame_clock") - 43200;
    EXPECT_GT(start, c.run_starts_after) << c.script;
    EXPECT_LT(start, c.run_starts_before) << c.script;
    EXPECT_EQ(read_file("ORVSA$4.DAT"), table);
  }
}

TEST(Session, TheFirstStartCreatesAnEmptyScoreFileAndShowsNoTable) {
  testing::TempDir dir;
  const testing::RunResult r = run_headless("wait 1\ntext early.txt\n");
  EXPECT_EQ(r.status, 3);
  EXPECT_TRUE(std::filesystem::exists("ORVSA$4.DAT"));
  EXPECT_EQ(read_file("ORVSA$4.DAT"), "");
  EXPECT_THAT(r.text, ::testing::Not(HasSubstr("ORVANE SCORING")));
}

TEST(Session, WithoutGraphicsTheFiveLinesAndNothingElse) {
  testing::TempDir dir;
  const testing::RunResult r = run_headless("", "--adapter 0");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.text,
            "               K M R\n\n\n"
            " Sorry.  Your computer has no graphics capability\n"
            " so, as promised,  DRAVEX will not execute.\n" +
                std::string(20, '\n'));
  EXPECT_FALSE(std::filesystem::exists("ORVSA$4.DAT"));  // the score file is not touched
}

// The game itself, where no display can be opened: the terminal's adapter has
// no graphics mode, so the message goes to standard output and the game ends.
TEST(Session, TheGameWithoutADisplayPrintsTheMessageOnTheTerminal) {
  testing::TempDir dir;
  const std::string game = ORVANE_GAME;
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 60 '" +
                              game + "' </dev/null >game.out 2>/dev/null";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0);
  EXPECT_EQ(read_file("game.out"),
            "               K M R\n \n \n"
            " Sorry.  Your computer has no graphics capability\n"
            " so, as promised,  DRAVEX will not execute.\n");
  EXPECT_FALSE(std::filesystem::exists("ORVSA$4.DAT"));
}

// Reads the width and height from a PNG's header.
std::pair<int, int> png_size(const std::string& path) {
  const std::string bytes = read_file(path);
  if (bytes.size() < 24) return {0, 0};
  auto be32 = [&](size_t at) {
    return (static_cast<unsigned char>(bytes[at]) << 24) |
           (static_cast<unsigned char>(bytes[at + 1]) << 16) |
           (static_cast<unsigned char>(bytes[at + 2]) << 8) |
           static_cast<unsigned char>(bytes[at + 3]);
  };
  return {be32(16), be32(20)};
}

struct AdapterCase {
  const char* adapter;
  const char* display_mode;
  std::pair<int, int> title_size, run_size;
  friend void PrintTo(const AdapterCase& c, std::ostream* os) { *os << "adapter " << c.adapter; }
};

class Adapters : public ::testing::TestWithParam<AdapterCase> {};

TEST_P(Adapters, TheRunsAreFlownInTheBestModeTheAdapterHas) {
  testing::TempDir dir;
  const AdapterCase& c = GetParam();
  const testing::RunResult r = run_headless("snap title.png\nwait 10\nsnap run.png\ntext run.txt\n",
                                            std::string("--adapter ") + c.adapter);
  ASSERT_EQ(r.status, 3) << r.err;
  EXPECT_EQ(trace_field(r.trace[1], "display_mode"), c.display_mode);
  EXPECT_EQ(png_size("title.png"), c.title_size);
  EXPECT_EQ(png_size("run.png"), c.run_size);
  EXPECT_THAT(read_file("run.txt"), HasSubstr("Impact in Sec. at  T -"));
}

INSTANTIATE_TEST_SUITE_P(Modes, Adapters,
                         ::testing::Values(AdapterCase{"9", "9", {640, 350}, {640, 350}},
                                           AdapterCase{"2", "2", {640, 200}, {640, 200}},
                                           // Mode 1's 80-column switch shows the title in
                                           // mode 2; the runs are flown in mode 1.
                                           AdapterCase{"1", "1", {640, 200}, {320, 200}}),
                         NamedByFields{});

TEST(Session, ExitStatusTellsHowTheSessionEnded) {
  testing::TempDir dir;
  EXPECT_EQ(run_headless("wait 5\n", "--limit 3").status, 4);  // the time bound
  EXPECT_EQ(run_headless("", "--adapter 7").status, 2);        // bad arguments
  const testing::RunResult bad = run_headless("", "--frobnicate");
  EXPECT_EQ(bad.status, 2);
  EXPECT_THAT(bad.err, HasSubstr("orvane-headless"));
  EXPECT_EQ(run_headless("launch missiles\n").status, 2);  // a bad script line
}

}  // namespace
}  // namespace orvane
