/*
 * Checks the path from a key press to a steering command. One table of keys drives two tests: the
 * first decodes the key's text directly with steer_command_of_key, the second queues the key on a
 * fake device and lets read_steering fetch and decode it into the run. The remaining tests cover
 * what a single row cannot show: how successive frames share the key queue, and that each read
 * replaces both the command and the escape flag.
 */
#include "sim/steering.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/pc/key_buffer.h"
#include "support/fake_device.h"

namespace orvane {
namespace {

struct KeyCase {
  // Also becomes the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  PcKey key;  // code 0: an extended key with its scan code
  SteerCommand command;
  friend void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << "name=" << ::testing::PrintToString(c.name) << " command=" << +c.command;
  }
};

// The key as poll_key hands it over.
std::string key_text(PcKey key) {
  if (key.code != 0) return std::string(1, static_cast<char>(key.code));
  // The braces build the string from two characters; a C string literal would end at the leading
  // zero and lose the scan code.
  return std::string{'\0', static_cast<char>(key.scan)};
}

// Text length separates the two kinds of key. LetterM gives the single character 77, the same
// number as the scan code in the row for Six, yet must not steer; ExtendedTwentySeven gives a zero
// and then 27, and must not count as Esc.
const KeyCase kKeyTable[] = {
    {"RightArrow", {0, scan::right}, steer::right},
    {"PgUp", {0, scan::pg_up}, steer::up_right},
    {"UpArrow", {0, scan::up}, steer::up},
    {"Home", {0, scan::home}, steer::up_left},
    {"LeftArrow", {0, scan::left}, steer::left},
    {"End", {0, scan::end}, steer::down_left},
    {"DownArrow", {0, scan::down}, steer::down},
    {"PgDn", {0, scan::pg_dn}, steer::down_right},
    {"Six", {'6', 77}, steer::right},
    {"Nine", {'9', 73}, steer::up_right},
    {"Eight", {'8', 72}, steer::up},
    {"Seven", {'7', 71}, steer::up_left},
    {"Four", {'4', 75}, steer::left},
    {"One", {'1', 79}, steer::down_left},
    {"Two", {'2', 80}, steer::down},
    {"Three", {'3', 81}, steer::down_right},
    {"Escape", {27, 1}, steer::escape},
    {"KeypadFive", {'5', 76}, steer::none},
    {"Zero", {'0', 11}, steer::none},
    {"LetterA", {'a', 30}, steer::none},
    // Letters whose character codes are the arrows' scan codes.
    {"LetterM", {'M', 50}, steer::none},
    {"LetterH", {'H', 35}, steer::none},
    {"Enter", {13, 28}, steer::none},
    {"F1", {0, scan::f1}, steer::none},
    {"Ins", {0, scan::ins}, steer::none},
    // Scan codes that are the codes of ESC and of a steering digit.
    {"ExtendedTwentySeven", {0, 27}, steer::none},
    {"ExtendedFiftyFour", {0, '6'}, steer::none},
};

class SteeringKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(SteeringKeys, DecodeToTheirSteeringCode) {
  EXPECT_EQ(steer_command_of_key(key_text(GetParam().key)), GetParam().command);
}

TEST_P(SteeringKeys, ReadFromTheKeyboardSetTheFrameCommandAndTheEscapeFlag) {
  testing::FakePc f;
  f.device.pending.push_back(GetParam().key);
  RunState run;
  read_steering(f.pc, run);
  EXPECT_EQ(run.steer_command, GetParam().command);
  EXPECT_EQ(run.escape_pressed, GetParam().command == steer::escape ? true_flag : false_flag);
}

INSTANTIATE_TEST_SUITE_P(Table, SteeringKeys, ::testing::ValuesIn(kKeyTable),
                         [](const auto& info) { return std::string(info.param.name); });

// The first byte of a two-character text is ignored: 1 before the right arrow's scan code still
// steers right, and an ESC character before F1's does not escape. A plain TEST, it shares only the
// suite name with the parameterised tests, which run under the Table prefix.
TEST(SteeringKeys, OnlyTheScanCodeOfAnExtendedKeyCounts) {
  EXPECT_EQ(steer_command_of_key(std::string{'\x01', static_cast<char>(scan::right)}),
            steer::right);
  EXPECT_EQ(steer_command_of_key(std::string{'\x1b', static_cast<char>(scan::f1)}), steer::none);
  EXPECT_EQ(steer_command_of_key(""), steer::none);
}

TEST(ReadSteering, TakesOneKeyPerFrameAndLeavesTheRestWaiting) {
  testing::FakePc f;
  f.device.type("6");
  f.device.extended(scan::up);
  RunState run;
  read_steering(f.pc, run);
  EXPECT_EQ(run.steer_command, steer::right);
  read_steering(f.pc, run);
  EXPECT_EQ(run.steer_command, steer::up);
  read_steering(f.pc, run);
  EXPECT_EQ(run.steer_command, steer::none);
}

TEST(ReadSteering, NoKeyClearsTheLastFramesCommandAndEscape) {
  testing::FakePc f;
  RunState run;
  // Stale values are planted so that a read which merely skipped the fields when no key waits
  // would fail.
  run.steer_command = steer::escape;
  run.escape_pressed = true_flag;
  read_steering(f.pc, run);
  EXPECT_EQ(run.steer_command, steer::none);
  EXPECT_EQ(run.escape_pressed, false_flag);
}

TEST(ReadSteering, EscapeHoldsForTheFrameThatReadItOnly) {
  testing::FakePc f;
  // The literal is split because a hex escape takes every hex digit that follows: written
  // together, the 4 would join the escape instead of being a second key.
  f.device.type(
      "\x1b"
      "4");
  RunState run;
  read_steering(f.pc, run);
  EXPECT_EQ(run.escape_pressed, true_flag);
  EXPECT_EQ(run.steer_command, steer::escape);
  read_steering(f.pc, run);
  EXPECT_EQ(run.escape_pressed, false_flag);
  EXPECT_EQ(run.steer_command, steer::left);
}

}  // namespace
}  // namespace orvane
