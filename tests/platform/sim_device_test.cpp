// The runner's simulated PC: its adapters, its time, its script and its endings.

#include "platform/sim_device.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using ::testing::ExitedWithCode;

SimOptions with_script(const char* script, double limit = 3600) {
  SimOptions options;
  const ScriptParse p = parse_key_script(script);
  EXPECT_TRUE(p.ok()) << p.error;
  options.script = p.script;
  options.limit = limit;
  return options;
}

struct Sim {
  explicit Sim(SimOptions options) : device(std::move(options)) {}
  SimDevice device;
  Platform pc{device};
};

TEST(SimDevice, AdaptersOfferTheirModes) {
  struct Case {
    int16_t adapter;
    bool mode9, mode2, mode1, columns80;
  };
  for (const Case& c : {Case{9, true, true, true, true}, Case{2, false, true, true, true},
                        Case{1, false, false, true, true}, Case{0, false, false, false, false}}) {
    SimOptions options;
    options.adapter = c.adapter;
    SimDevice device(options);
    EXPECT_EQ(device.offers_mode(9), c.mode9) << c.adapter;
    EXPECT_EQ(device.offers_mode(2), c.mode2) << c.adapter;
    EXPECT_EQ(device.offers_mode(1), c.mode1) << c.adapter;
    EXPECT_TRUE(device.offers_mode(0)) << c.adapter;
    EXPECT_FALSE(device.offers_mode(3)) << c.adapter;
    if (c.mode1) {
      EXPECT_EQ(device.offers_80_columns_in_mode_1(), c.columns80) << c.adapter;
    }
  }
}

TEST(SimDevice, TheClockStartsAtTheGivenTimeOfDay) {
  SimOptions options;
  options.clock = 3600.5;
  Sim sim(options);
  EXPECT_EQ(sim.device.start_time_of_day(), 3600.5);
  EXPECT_FALSE(sim.device.counting_takes_time());
}

TEST(SimDevice, EveryReadingAndEveryKeyboardReadTakesAMillisecond) {
  Sim sim(SimOptions{});
  EXPECT_DOUBLE_EQ(sim.device.read_time(), 0.001);
  EXPECT_DOUBLE_EQ(sim.device.read_time(), 0.002);
  sim.device.collect_keys();
  EXPECT_DOUBLE_EQ(sim.device.now(), 0.003);
  // A poll of the keyboard is a keyboard read.
  poll_key(sim.pc);
  EXPECT_DOUBLE_EQ(sim.device.now(), 0.004);
}

TEST(SimDevice, KeysArriveWhenTheirTimeIsReached) {
  Sim sim(with_script("wait 0.005\nkey a\n"));
  for (int i = 0; i < 4; ++i) {
    sim.device.collect_keys();
    EXPECT_TRUE(sim.pc.keys.empty()) << i;
  }
  sim.device.collect_keys();
  EXPECT_EQ(sim.pc.keys.size(), 1u);
}

TEST(SimDevice, KeysEnterTheBufferAsItHasRoom) {
  Sim sim(with_script("type abcdefghijklmnopqrst\n"));
  sim.device.collect_keys();
  EXPECT_EQ(sim.pc.keys.size(), 15u);
  EXPECT_EQ(sim.device.pending_keys(), 5u);
  std::string read;
  for (int i = 0; i < 20; ++i) read += poll_key(sim.pc);
  EXPECT_EQ(read, "abcdefghijklmnopqrst");  // none lost
}

TEST(SimDevice, AWaitForAKeyJumpsToTheNextWait) {
  Sim sim(with_script("wait 10\nkey a\nwait 20\ntype bc\n"));
  EXPECT_EQ(wait_key(sim.pc), "a");
  EXPECT_NEAR(sim.device.now(), 10, 0.002);
  EXPECT_EQ(wait_key(sim.pc), "b");
  EXPECT_NEAR(sim.device.now(), 20, 0.002);
  EXPECT_EQ(wait_key(sim.pc), "c");  // already pressed: no jump
  EXPECT_NEAR(sim.device.now(), 20, 0.003);
}

TEST(SimDevice, ABoundedWaitEndsAtItsBoundOrAtTheNextWait) {
  Sim sim(with_script("wait 5\nkey a\n"));
  sim.device.wait_for_input(WaitKind::idle, 2);
  EXPECT_DOUBLE_EQ(sim.device.now(), 2);
  sim.device.wait_for_input(WaitKind::idle, 8);
  EXPECT_DOUBLE_EQ(sim.device.now(), 5);
  EXPECT_EQ(sim.device.pending_keys(), 1u);
  // With the script run out, a bounded wait still passes its time.
  poll_key(sim.pc);
  sim.device.wait_for_input(WaitKind::idle, 9);
  EXPECT_DOUBLE_EQ(sim.device.now(), 9);
}

TEST(SimDevice, AKeyDuringAPauseEndsItOnTime) {
  Sim sim(with_script("wait 0.5\nkey n\n"));
  pause_seconds(sim.pc, 2);
  EXPECT_NEAR(sim.device.now(), 0.5, 0.005);
  EXPECT_EQ(poll_key(sim.pc), "n");
}

TEST(SimDeviceEnding, TheScriptRunningOutWhileTheProgramWaitsIsStatusThree) {
  Sim sim(with_script("key a\nwait 3\n"));
  EXPECT_EQ(wait_key(sim.pc), "a");
  EXPECT_EXIT(wait_key(sim.pc), ExitedWithCode(kScriptRanOut), "");
  // A poll loop that only polls waits just the same.
  EXPECT_EXIT(
      {
        for (;;) poll_key(sim.pc);
      },
      ExitedWithCode(kScriptRanOut), "");
}

TEST(SimDeviceEnding, PassingTheTimeLimitIsStatusFour) {
  {
    Sim sim(with_script("", 0.01));
    for (int i = 0; i < 10; ++i) sim.device.read_time();
    EXPECT_DOUBLE_EQ(sim.device.now(), 0.01);
    EXPECT_EXIT(sim.device.read_time(), ExitedWithCode(kTimeLimitReached), "");
  }
  {
    Sim sim(with_script("wait 100\nkey a\n", 50));
    EXPECT_EXIT(wait_key(sim.pc), ExitedWithCode(kTimeLimitReached), "");
  }
}

TEST(SimDeviceEnding, TheEndWritesTheLastPictureAndText) {
  testing::TempDir dir;
  SimOptions options;
  options.screen_path = "last.png";
  options.text_path = "last.txt";
  Sim sim(options);
  set_display_mode(sim.pc, 1);
  move_cursor(sim.pc, 2, 3);
  print_text(sim.pc, "HIT  ", EndLine::yes);
  EXPECT_EXIT(sim.device.finish(0), ExitedWithCode(0), "");
  EXPECT_EQ(testing::read_file("last.txt"), "\n  HIT\n" + std::string(23, '\n'));
  const std::string png = testing::read_file("last.png");
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
}

TEST(SimDevice, SnapAndTextWriteAsTheScriptReachesThem) {
  testing::TempDir dir;
  Sim sim(with_script("wait 1\nsnap one.png\ntext one.txt\n"));
  set_display_mode(sim.pc, 2);
  print_text(sim.pc, "ready", EndLine::yes);
  sim.device.collect_keys();
  EXPECT_FALSE(std::filesystem::exists("one.png"));
  pause_seconds(sim.pc, 3);
  EXPECT_TRUE(std::filesystem::exists("one.png"));
  EXPECT_EQ(testing::read_file("one.txt"), "ready\n" + std::string(24, '\n'));
}

TEST(SimDeviceEnding, AFileThatCannotBeWrittenIsStatusOne) {
  testing::TempDir dir;
  Sim sim(with_script("snap no/such/dir/x.png\n"));
  EXPECT_EXIT(sim.device.collect_keys(), ExitedWithCode(1), "cannot write no/such/dir/x.png");
}

// The runner program's own checks of its arguments.
int run_runner(const std::string& args) {
  const std::string command =
      std::string("'") + ORVANE_HEADLESS + "' " + args + " >runner.out 2>runner.err";
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST(Runner, BadArgumentsAreStatusTwoWithTheUsage) {
  testing::TempDir dir;
  testing::write_file("bad.keys", "key Escape\n");
  for (const char* args :
       {"--adapter 3", "--adapter", "--clock 86400", "--clock -1", "--clock noon", "--limit x",
        "--keys missing.keys", "--keys bad.keys", "--trace no/such/dir/t", "--colour 2", "extra"}) {
    EXPECT_EQ(run_runner(args), 2) << args;
    EXPECT_NE(testing::read_file("runner.err").find("usage: orvane-headless"), std::string::npos)
        << args;
  }
}

}  // namespace
}  // namespace orvane
