// The runner's simulated PC: its adapters, its time, its script and its endings.

#include "platform/devices/sim_device.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/pc/display.h"
#include "platform/pc/keyboard.h"
#include "platform/platform.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

// A script that does not parse marks the test as failed but does not stop it. The limit is in
// simulated seconds, and the default of an hour is well beyond what these scripts use.
SimOptions with_script(const char* script, double limit = 3600) {
  SimOptions options;
  const ScriptParse p = parse_key_script(script);
  EXPECT_TRUE(p.ok()) << p.error;
  options.script = p.script;
  options.limit = limit;
  return options;
}

// The order of the members matters: the platform is built on the device, so the device must be
// declared first. It is then also destroyed last.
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
  // An adapter offers its own mode and the lower ones in the table, and mode 0 is offered by all
  // four. Mode 3 is offered by none. The question about 80 columns is asked just where mode 1
  // exists.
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

// Time moves on before it is returned, so the first reading is 0.001 and not 0. now() looks at the
// clock without moving it, which lets the tests check the time without changing it.
TEST(SimDevice, EveryReadingAndEveryKeyboardReadTakesAMillisecond) {
  Sim sim(SimOptions{});
  EXPECT_DOUBLE_EQ(device_time(sim.pc), 0.001);
  EXPECT_DOUBLE_EQ(device_time(sim.pc), 0.002);
  collect_keys(sim.pc);
  EXPECT_DOUBLE_EQ(sim.device.now(), 0.003);
  // A poll of the keyboard is a keyboard read.
  poll_key(sim.pc);
  EXPECT_DOUBLE_EQ(sim.device.now(), 0.004);
}

// The four reads in the loop take place at 0.001 to 0.004, before the key is due. The fifth
// reaches 0.005 and brings it.
TEST(SimDevice, KeysArriveWhenTheirTimeIsReached) {
  Sim sim(with_script("wait 0.005\nkey a\n"));
  for (int i = 0; i < 4; ++i) {
    collect_keys(sim.pc);
    EXPECT_TRUE(sim.pc.keys.empty()) << i;
  }
  collect_keys(sim.pc);
  EXPECT_EQ(sim.pc.keys.size(), 1u);
}

TEST(SimDevice, KeysEnterTheBufferAsItHasRoom) {
  Sim sim(with_script("type abcdefghijklmnopqrst\n"));
  collect_keys(sim.pc);
  EXPECT_EQ(sim.pc.keys.size(), 15u);
  EXPECT_EQ(sim.pc.waiting_keys.size(), 5u);
  std::string read;
  // Reading a key makes room for one of the five still waiting, so twenty polls return all twenty
  // in the order typed.
  for (int i = 0; i < 20; ++i) read += poll_key(sim.pc);
  EXPECT_EQ(read, "abcdefghijklmnopqrst");  // none lost
}

// A script's wait names a time since the start, not a length: after "wait 10", "wait 20" ends at
// 20 and not at 30. The tolerances leave room for the millisecond that a keyboard read takes.
TEST(SimDevice, AWaitForAKeyJumpsToTheNextWait) {
  Sim sim(with_script("wait 10\nkey a\nwait 20\ntype bc\n"));
  EXPECT_EQ(wait_key(sim.pc), "a");
  EXPECT_NEAR(sim.device.now(), 10, 0.002);
  EXPECT_EQ(wait_key(sim.pc), "b");
  EXPECT_NEAR(sim.device.now(), 20, 0.002);
  EXPECT_EQ(wait_key(sim.pc), "c");  // already pressed: no jump
  EXPECT_NEAR(sim.device.now(), 20, 0.003);
}

// The bound is a time on the device's clock too. The first wait stops at 2, before the key is due;
// the second could last until 8 but ends at 5, when the key is pressed.
TEST(SimDevice, ABoundedWaitEndsAtItsBoundOrAtTheNextWait) {
  Sim sim(with_script("wait 5\nkey a\n"));
  wait_for_input(sim.pc, WaitKind::idle, 2);
  EXPECT_DOUBLE_EQ(sim.device.now(), 2);
  wait_for_input(sim.pc, WaitKind::idle, 8);
  EXPECT_DOUBLE_EQ(sim.device.now(), 5);
  // The key arrives with the next keyboard read.
  EXPECT_EQ(sim.pc.waiting_keys.size(), 1u);
  EXPECT_TRUE(sim.pc.keys.empty());
  // With the script run out, a bounded wait still passes its time.
  EXPECT_EQ(poll_key(sim.pc), "a");
  wait_for_input(sim.pc, WaitKind::idle, 9);
  EXPECT_DOUBLE_EQ(sim.device.now(), 9);
}

TEST(SimDevice, AWaitWithAFullBufferGoesOnToItsBound) {
  // Sixteen keys at 1 s: the buffer fills, and the last key finds no room,
  // so the pause is not over until its time.
  Sim sim(with_script("type abcdefghijklmno\nwait 1\ntype p\nwait 7\n"));
  collect_keys(sim.pc);
  ASSERT_TRUE(sim.pc.keys.full());
  wait_for_input(sim.pc, WaitKind::idle, 3);
  EXPECT_DOUBLE_EQ(sim.device.now(), 3);
  EXPECT_EQ(sim.pc.waiting_keys.size(), 1u);
}

// Unlike an idle wait, a rest is not cut short by a key. The one due at 1 s is kept and can be
// read after the rest ends at 2.5.
TEST(SimDevice, ARestPassesWholeAndKeepsTheKeysPressed) {
  Sim sim(with_script("wait 1\nkey r\n"));
  wait_for_input(sim.pc, WaitKind::rest, 2.5);
  EXPECT_DOUBLE_EQ(sim.device.now(), 2.5);
  EXPECT_EQ(poll_key(sim.pc), "r");
}

TEST(SimDevice, ALockWaitTakesRealTimeAndMovesTheClockByExactlyTheWait) {
  // Another game, a real program, holds the file: the simulated time moves
  // to the wait's end and no further, however the machine slept, and the
  // script's keys due by then arrive.
  Sim sim(with_script("wait 0.03\nkey Esc\n"));
  const auto start = std::chrono::steady_clock::now();
  for (int i = 1; i <= 5; ++i) {
    wait_for_input(sim.pc, WaitKind::lock, 0.01 * i);
    EXPECT_DOUBLE_EQ(sim.device.now(), 0.01 * i);
    // Esc is due at 0.03, which the third wait reaches. It stays among the waiting keys in the
    // later rounds because no keyboard read takes it out.
    EXPECT_EQ(sim.pc.waiting_keys.size(), i >= 3 ? 1u : 0u) << i;
  }
  // Five waits of 10 ms should take about 50 ms of real time; the check asks for 45 to leave some
  // slack.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(45));
}

// The pause would last until 2, but the key at 0.5 ends it. The pause does not use up the key, so
// the next poll returns it.
TEST(SimDevice, AKeyDuringAPauseEndsItOnTime) {
  Sim sim(with_script("wait 0.5\nkey n\n"));
  pause_seconds(sim.pc, 2);
  EXPECT_NEAR(sim.device.now(), 0.5, 0.005);
  EXPECT_EQ(poll_key(sim.pc), "n");
}

// The device asks to end; the platform ends the program on its answer.
std::optional<int> end_asked_by_a_wait(Sim& sim, WaitKind kind) {
  // Asks the device directly, because the platform would act on an end status and stop the test
  // program. An empty result means that the program may go on.
  DeviceAnswer answer;
  sim.device.wait_for_input(kind, -1, sim.pc.screen, answer);
  return answer.end_status;
}

TEST(SimDeviceEnding, TheScriptRunningOutWhileTheProgramWaitsIsStatusThree) {
  Sim sim(with_script("key a\nwait 3\n"));
  EXPECT_EQ(wait_key(sim.pc), "a");
  // The script's last wait passes; then nothing is left to press.
  EXPECT_EQ(end_asked_by_a_wait(sim, WaitKind::key), std::nullopt);
  EXPECT_DOUBLE_EQ(sim.device.now(), 3);
  EXPECT_EQ(end_asked_by_a_wait(sim, WaitKind::key), script_ran_out);
  // A poll loop that only polls waits just the same.
  EXPECT_EQ(end_asked_by_a_wait(sim, WaitKind::idle), script_ran_out);
}

TEST(SimDeviceEnding, PassingTheTimeLimitIsStatusFour) {
  {
    Sim sim(with_script("", 0.01));
    // Ten readings of a millisecond bring the clock exactly to the limit, which is still allowed.
    // The next reading would pass it, so the device asks to end and leaves the clock at 0.01.
    for (int i = 0; i < 10; ++i) device_time(sim.pc);
    EXPECT_DOUBLE_EQ(sim.device.now(), 0.01);
    DeviceAnswer answer;
    sim.device.read_time(sim.pc.screen, answer);
    EXPECT_EQ(answer.end_status, time_limit_reached);
    EXPECT_DOUBLE_EQ(sim.device.now(), 0.01);
  }
  {
    // The next key is due at 100, beyond the limit, so the jump stops at 50 and the wait asks to
    // end there.
    Sim sim(with_script("wait 100\nkey a\n", 50));
    EXPECT_EQ(end_asked_by_a_wait(sim, WaitKind::key), time_limit_reached);
    EXPECT_DOUBLE_EQ(sim.device.now(), 50);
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
  EXPECT_EQ(sim.device.shut_down(0, sim.pc.screen), 0);
  // The text file has one line for each of the 25 rows, empty ones included, with blanks at a
  // row's end left out: one empty row, HIT, then 23 more.
  EXPECT_EQ(testing::read_file("last.txt"), "\n  HIT\n" + std::string(23, '\n'));
  const std::string png = testing::read_file("last.png");
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
}

// A picture that cannot be written turns status 0 into 1, so the loss does not pass for success. A
// status that already tells of a failure is kept, as it says more about why the run ended.
TEST(SimDeviceEnding, ALastPictureThatCannotBeWrittenFailsAGoodEnd) {
  testing::TempDir dir;
  SimOptions options;
  options.screen_path = "no/such/dir/last.png";
  Sim sim(options);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(sim.device.shut_down(0, sim.pc.screen), 1);
  // An end that failed already keeps its own status.
  EXPECT_EQ(sim.device.shut_down(script_ran_out, sim.pc.screen), script_ran_out);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("cannot write no/such/dir/last.png"),
            std::string::npos);
}

TEST(SimDevice, SnapAndTextWriteAsTheScriptReachesThem) {
  testing::TempDir dir;
  Sim sim(with_script("wait 1\nsnap one.png\ntext one.txt\n"));
  set_display_mode(sim.pc, 2);
  print_text(sim.pc, "ready", EndLine::yes);
  // This read happens at 0.001, before the script's wait is over, so no file may exist yet. The
  // pause below carries the clock past 1 s, and both files are written on the way.
  collect_keys(sim.pc);
  EXPECT_FALSE(std::filesystem::exists("one.png"));
  pause_seconds(sim.pc, 3);
  EXPECT_TRUE(std::filesystem::exists("one.png"));
  EXPECT_EQ(testing::read_file("one.txt"), "ready\n" + std::string(24, '\n'));
}

TEST(SimDeviceEnding, AFileThatCannotBeWrittenIsStatusOne) {
  testing::TempDir dir;
  Sim sim(with_script("snap no/such/dir/x.png\nkey a\n"));
  DeviceAnswer answer;
  ::testing::internal::CaptureStderr();
  // Called on the device itself, so that the end status can be looked at without the platform
  // ending the program.
  sim.device.collect_input(sim.pc.screen, answer);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("cannot write no/such/dir/x.png"),
            std::string::npos);
  EXPECT_EQ(answer.end_status, 1);
  // The script stops at the command that failed.
  EXPECT_TRUE(answer.keys.empty());
}

// The runner program's own checks of its arguments.
int run_runner(const std::string& args) {
  // The quotes keep a program path with blanks in one piece. Both output streams go to files, so
  // the test can search the messages afterwards.
  const std::string command =
      std::string("'") + ORVANE_HEADLESS + "' " + args + " >runner.out 2>runner.err";
  // std::system returns a wait status here and not the exit code, which has to be taken out of it.
  // A runner that did not exit normally gives -1, which matches no expected status.
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST(Runner, BadArgumentsAreStatusTwoWithTheUsage) {
  testing::TempDir dir;
  testing::write_file("bad.keys", "key Escape\n");
  // One bad argument per run. 86400 is just past a day's last second, the second "--adapter" lacks
  // its value, and bad.keys exists but holds a key name the script reader refuses, where
  // missing.keys is not there at all.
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
