// The times a key script, the runner's options and the program give are
// range-checked where they are read, and no conversion of a time can leave
// its type (the sanitizer run checks every float-to-integer conversion). The
// runner types a script's text as the window types it: in code page 437.

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "platform/devices/sim_device.h"
#include "platform/formats/key_script.h"
#include "platform/pc/screen.h"

namespace orvane {
namespace {

struct Wait {
  const char* text;
  bool accepted;
};

class ScriptWait : public ::testing::TestWithParam<Wait> {};

TEST_P(ScriptWait, IsReadOnlyWithinASessionsReach) {
  const ScriptParse p = parse_key_script(std::string("wait ") + GetParam().text + "\nkey Esc\n");
  EXPECT_EQ(p.ok(), GetParam().accepted) << p.error;
  if (!GetParam().accepted) {
    EXPECT_NE(p.error.find("line 1: not a number of seconds from 0 to 4503599627"),
              std::string::npos)
        << p.error;
  }
}

INSTANTIATE_TEST_SUITE_P(Times, ScriptWait,
                         ::testing::Values(Wait{"0", true}, Wait{"51.002", true},
                                           Wait{"4503599627", true}, Wait{"4503599628", false},
                                           Wait{"9.3e12", false}, Wait{"1e308", false},
                                           Wait{"1e309", false}, Wait{"-1", false}),
                         [](const auto& info) {
                           std::string name;
                           for (const char c : std::string(info.param.text)) {
                             name += (c >= '0' && c <= '9') ? c : '_';
                           }
                           return "wait_" + name;
                         });

TEST(ScriptWaitAtTheLatest, EndsAtTheLimitWithoutAConversionLeavingItsType) {
  SimOptions options;
  options.limit = latest_script_seconds;
  ScriptParse p = parse_key_script("wait 4503599627\nkey Esc\n");
  ASSERT_TRUE(p.ok()) << p.error;
  options.script = std::move(p.script);
  SimDevice sim(std::move(options));
  Screen screen;
  DeviceAnswer answer;
  // The program waits for a key; the script's only key comes at the latest time.
  sim.wait_for_input(WaitKind::key, -1, screen, answer);
  EXPECT_FALSE(answer.end_status.has_value());
  ASSERT_EQ(answer.keys.size(), 1u);
  EXPECT_EQ(answer.keys[0].code, 27);
  EXPECT_EQ(sim.now(), 4503599627.0);
  // A wait the program asks for beyond any time is held to the clock's range.
  DeviceAnswer beyond;
  sim.wait_for_input(WaitKind::rest, std::numeric_limits<double>::max(), screen, beyond);
  EXPECT_EQ(beyond.end_status, time_limit_reached);
  DeviceAnswer infinite;
  sim.wait_for_input(WaitKind::idle, std::numeric_limits<double>::infinity(), screen, infinite);
  EXPECT_EQ(infinite.end_status, time_limit_reached);
}

TEST(ScriptType, TypesUtf8AsTheWindowDoesInCodePage437) {
  const ScriptParse p = parse_key_script("type Zo\xC3\xAB \xE2\x82\xAC\xC3\x91\n");
  ASSERT_TRUE(p.ok()) << p.error;
  ASSERT_EQ(p.script.commands.size(), 1u);
  std::string typed;
  for (const PcKey k : p.script.commands[0].keys) typed += static_cast<char>(k.code);
  // The euro sign is no letter of the PC's: left out, as in the window.
  EXPECT_EQ(typed, "Zo\x89 \xA5");
}

}  // namespace
}  // namespace orvane
