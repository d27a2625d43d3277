// Whole sessions through orvane-headless: the order of events, the screens,
// the score file and the exit status.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim/flight.h"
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

// Title (about 2 s), a run to impact (at most 37 s), "y", a run abandoned
// with ESC, "n", a name, the table, the two closing pages.
constexpr const char* kWholeSession = R"(# a whole session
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

TEST(Session, TitleImpactAgainEscapeNoNameAndTheClosingPages) {
  testing::TempDir dir;
  const testing::RunResult r = run_headless(kWholeSession);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(collapsed(trace_events(r)),
              ElementsAre("calibration", "display", "setup", "frame", "impact", "run_end", "setup",
                          "frame", "escape", "run_end"));
  EXPECT_EQ(trace_field(r.trace[1], "display_mode"), "9");

  const std::string& last = r.trace.back();
  EXPECT_EQ(trace_field(last, "attacks"), "2");
  const std::string destroyed = trace_field(last, "destroyed");
  const std::string expected_percentage = destroyed == "1" ? "50" : "0";
  EXPECT_EQ(trace_field(last, "percentage"), expected_percentage);

  // ACE's row: 2 attacks, the hits, the percentage.
  const std::string file = read_file("ORVSA$4.DAT");
  EXPECT_EQ(file, "\"ACE                           \",2," + destroyed + "," + expected_percentage +
                      "\r\n");
  // The program ends on a cleared text screen.
  EXPECT_EQ(r.text, std::string(25, '\n'));
}

TEST(Session, TheSameScriptGivesTheSameSessionByteForByte) {
  testing::TempDir dir;
  const testing::RunResult first = run_headless(kWholeSession, "--clock 3600.5");
  std::filesystem::remove("ORVSA$4.DAT");
  const testing::RunResult second = run_headless(kWholeSession, "--clock 3600.5");
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.trace, second.trace);
  EXPECT_EQ(first.text, second.text);
  // Another clock seeds other scenarios.
  std::filesystem::remove("ORVSA$4.DAT");
  const testing::RunResult other = run_headless(kWholeSession, "--clock 7200");
  EXPECT_NE(first.trace, other.trace);
}

// Replays each frame of the trace with the game's own flight step, from the
// set-up that the trace reports, and requires the same numbers to the bit.
TEST(Session, TheTraceAgreesWithTheFlightGeometryFrameByFrame) {
  testing::TempDir dir;
  const testing::RunResult r =
      run_headless("wait 3\nkey Right Right Up 9 1\nwait 10\nkey Left Left Left Down\nwait 60\n");
  ASSERT_EQ(r.status, 3) << r.err;  // the script ends at the new-run prompt
  RunState run;
  int frames = 0;
  bool steered = false;
  for (const std::string& line : r.trace) {
    const std::string event = trace_event(line);
    if (event == "setup") {
      run = RunState{};
      run.frame_period = 0.1f;
      for (auto [name, field] : std::initializer_list<std::pair<const char*, float*>>{
               {"drift_x", &run.drift_x},
               {"drift_y", &run.drift_y},
               {"height", &run.height},
               {"area_x", &run.area_x},
               {"area_y", &run.area_y},
               {"hit_offset_x", &run.hit_offset_x},
               {"hit_offset_y", &run.hit_offset_y},
               {"area_size", &run.area_size},
               {"hit_size", &run.hit_size},
               {"vel_z", &run.vel_z}}) {
        *field = testing::trace_real(line, name);
      }
    } else if (event == "frame") {
      run.steer_command = static_cast<SteerCommand>(std::stoi(trace_field(line, "steer_command")));
      steered = steered || run.steer_command != steer::none;
      update_flight(run);
      ++frames;
      EXPECT_EQ(run.vel_x, testing::trace_real(line, "vel_x")) << line;
      EXPECT_EQ(run.vel_y, testing::trace_real(line, "vel_y")) << line;
      EXPECT_EQ(run.bomb_x, testing::trace_real(line, "bomb_x")) << line;
      EXPECT_EQ(run.bomb_y, testing::trace_real(line, "bomb_y")) << line;
      EXPECT_EQ(run.height, testing::trace_real(line, "height")) << line;
      EXPECT_EQ(run.view_scale, testing::trace_real(line, "view_scale")) << line;
      const TargetPicture& p = run.picture;
      EXPECT_THAT(testing::trace_reals(line, "picture"),
                  ElementsAre(p.area_x1, p.area_y1, p.area_x2, p.area_y2, p.hit_x1, p.hit_y1,
                              p.hit_x2, p.hit_y2))
          << line;
      if (::testing::Test::HasFailure()) return;
    }
  }
  EXPECT_GE(frames, 300);
  EXPECT_TRUE(steered);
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
