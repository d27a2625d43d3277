// The runner's key scripts.

#include "platform/formats/key_script.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/case_names.h"

namespace orvane {
namespace {

using orvane::testing::NamedByFields;

using Kind = ScriptCommand::Kind;

// A key has a character code, a scan code or both. Keys without a character, such as the arrows,
// have code 0, and single characters given as themselves have scan 0.
struct NameCase {
  const char* name;
  int code;
  int scan;
  friend void PrintTo(const NameCase& c, std::ostream* os) {
    *os << "name=" << ::testing::PrintToString(c.name) << " code=" << c.code << " scan=" << c.scan;
  }
};

class KeyName : public ::testing::TestWithParam<NameCase> {};

TEST_P(KeyName, IsTheKeyThePcDelivers) {
  const std::optional<PcKey> key = key_by_name(GetParam().name);
  // The test has to stop here when the name is unknown, since reading through an empty optional is
  // undefined.
  ASSERT_TRUE(key.has_value()) << GetParam().name;
  EXPECT_EQ(key->code, GetParam().code) << GetParam().name;
  EXPECT_EQ(key->scan, GetParam().scan) << GetParam().name;
}

// Esc, Enter, Backspace, Tab and Space carry both numbers, while the cursor and function keys have
// only a scan code. F11 and F12 do not continue the run of F1 to F10: F10 is 68, but F11 is 133.
// Case is ignored in names but kept in single characters, so `y` and `Y` are different keys.
INSTANTIATE_TEST_SUITE_P(
    Names, KeyName,
    ::testing::Values(NameCase{"Esc", 27, 1}, NameCase{"Enter", 13, 28},
                      NameCase{"Backspace", 8, 14}, NameCase{"Tab", 9, 15},
                      NameCase{"Space", 32, 57}, NameCase{"Up", 0, 72}, NameCase{"Down", 0, 80},
                      NameCase{"Left", 0, 75}, NameCase{"Right", 0, 77}, NameCase{"Home", 0, 71},
                      NameCase{"End", 0, 79}, NameCase{"PgUp", 0, 73}, NameCase{"PgDn", 0, 81},
                      NameCase{"Ins", 0, 82}, NameCase{"Del", 0, 83}, NameCase{"F1", 0, 59},
                      NameCase{"F2", 0, 60}, NameCase{"F3", 0, 61}, NameCase{"F4", 0, 62},
                      NameCase{"F5", 0, 63}, NameCase{"F6", 0, 64}, NameCase{"F7", 0, 65},
                      NameCase{"F8", 0, 66}, NameCase{"F9", 0, 67}, NameCase{"F10", 0, 68},
                      NameCase{"F11", 0, 133}, NameCase{"F12", 0, 134},
                      // Names in any case; single characters as they stand.
                      NameCase{"esc", 27, 1}, NameCase{"PGDN", 0, 81}, NameCase{"y", 'y', 0},
                      NameCase{"Y", 'Y', 0}, NameCase{"9", '9', 0}, NameCase{",", ',', 0},
                      NameCase{"#", '#', 0}),
    NamedByFields{});

// This plain test shares its suite name with the fixture above without a clash, because the
// parameterised tests run under the prefix `Names/`.
TEST(KeyName, UnknownNamesAreNoKeys) {
  // F0 and F13 lie just outside the function keys, `yy` is too long to be a character, and a lone
  // blank is refused although other single characters stand for themselves: that key has to be
  // called Space.
  for (const char* name : {"", "Escape", "F13", "F0", "up arrow", "yy", " "}) {
    EXPECT_FALSE(key_by_name(name).has_value()) << '"' << name << '"';
  }
}

// Folds each key into one number so that a whole list can be compared at once. A key with a
// character gives its code, and one without gives its scan code made negative: `y` is 121 and Up
// is -72. The sign keeps the two kinds apart, as scan code 72 would otherwise look like the letter
// H.
std::vector<int> codes(const ScriptCommand& c) {
  std::vector<int> out;
  for (PcKey k : c.keys) out.push_back(k.code == 0 ? -k.scan : k.code);
  return out;
}

TEST(KeyScript, ReadsEveryCommandInOrder) {
  // The script mixes what the parser must put up with: whole-line and trailing comments, an
  // indented command, a CR before one line end, a blank line, and extra blanks around arguments.
  const ScriptParse p = parse_key_script(
      "# a session\n"
      "key Esc\n"
      "  wait 2.5   # seconds since start\n"
      "key y Up 9 # comment after the keys\r\n"
      "\n"
      "type  Smith, J \n"
      "snap pictures/run one.png\n"
      "text   run.txt  \n"
      "wait 2.5\n");
  ASSERT_TRUE(p.ok()) << p.error;
  const std::vector<ScriptCommand>& c = p.script.commands;
  // Nine lines give seven commands, since the comment line and the blank line add none. The checks
  // below index the list, so a wrong count has to stop the test.
  ASSERT_EQ(c.size(), 7u);
  EXPECT_EQ(c[0].kind, Kind::keys);
  EXPECT_THAT(codes(c[0]), ::testing::ElementsAre(27));
  EXPECT_EQ(c[1].kind, Kind::wait);
  EXPECT_EQ(c[1].seconds, 2.5);
  // Neither the trailing comment nor the CR may turn into keys, and the single character 9 is the
  // digit key.
  EXPECT_THAT(codes(c[2]), ::testing::ElementsAre('y', -72, '9'));
  // `type` keeps every character after its one blank, blanks included.
  EXPECT_EQ(c[3].kind, Kind::keys);
  // Two blanks follow `type` in the script. The first separates the argument and the second is
  // typed, as is the one at the end of the line. The result has the same kind as a `key` command,
  // so whoever runs the script sees only keys.
  EXPECT_THAT(codes(c[3]),
              ::testing::ElementsAre(' ', 'S', 'm', 'i', 't', 'h', ',', ' ', 'J', ' '));
  EXPECT_EQ(c[4].kind, Kind::snap);
  // A path runs to the end of its line, so the blank inside it belongs to the name. The `text`
  // command below shows that blanks around a path are dropped, unlike those of `type`.
  EXPECT_EQ(c[4].path, "pictures/run one.png");
  EXPECT_EQ(c[5].kind, Kind::text);
  EXPECT_EQ(c[5].path, "run.txt");
  // This last wait names the same second as the earlier one and is accepted: times count from the
  // start and may repeat, but not decrease.
  EXPECT_EQ(c[6].kind, Kind::wait);
}

// A script without commands is valid, whether it is empty or holds only line ends and comments,
// indented ones included.
TEST(KeyScript, AnEmptyScriptHasNoCommands) {
  for (const char* text : {"", "\n\n", "# nothing\n   # at all"}) {
    const ScriptParse p = parse_key_script(text);
    EXPECT_TRUE(p.ok()) << text;
    EXPECT_TRUE(p.script.commands.empty()) << text;
  }
}

struct BadCase {
  const char* script;
  // Only the beginning of the message. The test matches it as a prefix, so the wording after it
  // can change without touching the table.
  const char* error;
  friend void PrintTo(const BadCase& c, std::ostream* os) {
    *os << "script=" << ::testing::PrintToString(c.script)
        << " error=" << ::testing::PrintToString(c.error);
  }
};

class BadScript : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadScript, IsRefusedWithTheLineAndTheReason) {
  const ScriptParse p = parse_key_script(GetParam().script);
  EXPECT_FALSE(p.ok());
  EXPECT_THAT(p.error, ::testing::StartsWith(GetParam().error)) << GetParam().script;
}

INSTANTIATE_TEST_SUITE_P(Cases, BadScript,
                         ::testing::Values(BadCase{"launch missiles\n", "line 1: unknown command"},
                                           BadCase{"key y\nWait 3\n", "line 2: unknown command"},
                                           BadCase{"wait\n", "line 1: wait takes"},
                                           BadCase{"wait 1 2\n", "line 1: wait takes"},
                                           BadCase{"wait -1\n", "line 1: not a number"},
                                           BadCase{"wait 3s\n", "line 1: not a number"},
                                           BadCase{"wait nan\n", "line 1: not a number"},
                                           BadCase{"wait 5\n\nwait 3\n", "line 3: wait goes back"},
                                           BadCase{"key\n", "line 1: key needs"},
                                           BadCase{"key # only a comment\n", "line 1: key needs"},
                                           BadCase{"key y Escape\n", "line 1: no such key: Escape"},
                                           BadCase{"type\n", "line 1: type needs"},
                                           BadCase{"snap\n", "line 1: snap needs"},
                                           BadCase{"text   \n", "line 1: text needs"}),
                         NamedByFields{});

}  // namespace
}  // namespace orvane
