// The key buffer, the keyboard reads, the line editor and the pause.

#include "platform/pc/keyboard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "platform/pc/clock.h"
#include "platform/pc/display.h"
#include "platform/pc/key_buffer.h"
#include "support/case_names.h"
#include "support/fake_device.h"

namespace orvane {
namespace {

using orvane::testing::NamedByFields;

using testing::FakeDevice;
using testing::FakePc;

// A key that has a character, with scan code 0. The cast to uint8_t keeps codes above 127 positive
// where char is signed.
PcKey letter(char c) {
  return PcKey{static_cast<uint8_t>(c), 0};
}

TEST(KeyBuffer, HoldsFifteenKeysInOrderAndDropsTheSixteenth) {
  KeyBuffer keys;
  for (char c = 'a'; c < 'a' + 15; ++c) EXPECT_TRUE(keys.push(letter(c)));
  EXPECT_TRUE(keys.full());
  // A full buffer refuses the new key and keeps the old ones; the pops below still begin with `a`,
  // so nothing was overwritten.
  EXPECT_FALSE(keys.push(letter('z')));
  EXPECT_EQ(keys.size(), 15u);
  EXPECT_EQ(keys.arrivals(), 16u);  // the lost key was pressed all the same
  for (char c = 'a'; c < 'a' + 15; ++c) EXPECT_EQ(keys.pop().code, c);
  EXPECT_TRUE(keys.empty());
}

TEST(KeyBuffer, KeepsItsOrderAcrossTheEndOfItsStorage) {
  KeyBuffer keys;
  std::vector<int> out;
  uint8_t next = 0;
  // Each round puts in four keys and takes out three, so one more stays behind every time. The
  // most ever held is 13, in the last round, which is below the limit of 15, so no push is
  // refused. Forty keys pass through in all, which forces storage for fifteen to be used again,
  // and the numbering from 0 to 39 would show any key lost or out of order.
  for (int round = 0; round < 10; ++round) {
    for (int i = 0; i < 4; ++i) keys.push(PcKey{0, next++});
    for (int i = 0; i < 3; ++i) out.push_back(keys.pop().scan);
  }
  while (!keys.empty()) out.push_back(keys.pop().scan);
  ASSERT_EQ(out.size(), 40u);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(out[static_cast<size_t>(i)], i);
}

TEST(PollKey, GivesNothingOneCharacterOrAZeroAndTheScanCode) {
  FakePc f;
  EXPECT_EQ(poll_key(f.pc), "");
  f.device.type("y");
  f.device.extended(scan::up);
  EXPECT_EQ(poll_key(f.pc), "y");
  // The length is given because a C string would end at the zero. H is character 72, the scan code
  // of the Up key.
  EXPECT_EQ(poll_key(f.pc), std::string("\0H", 2));
  EXPECT_EQ(poll_key(f.pc), "");
}

// Counts the idle waits; each one presses the key that ends it.
class IdleCountingDevice : public FakeDevice {
 public:
  int idle_waits = 0;
  void wait_for_input(WaitKind kind, double until, const Screen& picture,
                      DeviceAnswer& answer) override {
    // Only an idle wait with a negative `until` is counted. The key is pressed before the base
    // class gets the wait, so there is input for it to find.
    if (kind == WaitKind::idle && until < 0) {
      ++idle_waits;
      type("k");
    }
    FakeDevice::wait_for_input(kind, until, picture, answer);
  }
};

struct IdleCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture and have to reach
  // everything through the Platform they are given.
  void (*between)(Platform& pc);  // what the program does between the polls
  int idle_waits;
  friend void PrintTo(const IdleCase& c, std::ostream* os) {
    *os << "name=" << ::testing::PrintToString(c.name) << " idle_waits=" << c.idle_waits;
  }
};

class PollLoop : public ::testing::TestWithParam<IdleCase> {};

TEST_P(PollLoop, RestsOnlyWhenNothingElseGoesOn) {
  IdleCountingDevice device;
  Platform pc(device);
  poll_key(pc);  // the first poll of a loop is never idle
  GetParam().between(pc);
  const std::string second = poll_key(pc);
  EXPECT_EQ(device.idle_waits, GetParam().idle_waits);
  // When it rested, the key that ended the rest is the poll's answer.
  EXPECT_EQ(second, GetParam().idle_waits == 1 ? "k" : "");
}

// Only two polls with nothing between them may rest. Reading the clock, drawing, or getting a key
// in between shows that the program is busy, so the second poll must return at once with an empty
// answer.
INSTANTIATE_TEST_SUITE_P(
    Cases, PollLoop,
    ::testing::Values(IdleCase{"nothing", [](Platform&) {}, 1},
                      IdleCase{"clock", [](Platform& pc) { clock_seconds(pc); }, 0},
                      IdleCase{"drawing", [](Platform& pc) { print_text(pc, "x", EndLine::no); },
                               0},
                      IdleCase{"key_read",
                               [](Platform& pc) {
                                 // The cast back to the fake is valid because the device in this
                                 // test derives from FakeDevice. The poll on the next line takes
                                 // this key, so the outer second poll finds none.
                                 static_cast<FakeDevice&>(pc.device).type("a");
                                 poll_key(pc);
                               },
                               0}),
    [](const ::testing::TestParamInfo<IdleCase>& info) { return std::string(info.param.name); });

TEST(WaitKey, TakesAnExtendedKeyWholeAndEchoesNothing) {
  FakePc f;
  f.device.extended(scan::left);
  f.device.type("a");
  // K is character 75, the scan code of the Left key. Both characters have to come from one call,
  // or the next poll would return the K alone instead of the `a`.
  EXPECT_EQ(wait_key(f.pc), std::string("\0K", 2));
  EXPECT_EQ(poll_key(f.pc), "a");  // no half key left behind
  EXPECT_EQ(f.device.printed, "");
  EXPECT_EQ(f.pc.screen.text_lines()[0], "");
}

TEST(WaitKey, WaitsForTheKeyWhenTheBufferIsEmpty) {
  FakePc f;
  // With no key queued the fake ends the process with code 3 and a message instead of hanging.
  // EXPECT_EXIT runs the call in a child process, so the test program itself goes on.
  EXPECT_EXIT(wait_key(f.pc), ::testing::ExitedWithCode(3), "waits for a key");
}

struct LineCase {
  const char* name;
  std::vector<PcKey> keys;
  std::string result;  // without its padding
  // Kept apart from the result because the two can differ: the screen shows all that was typed,
  // while the result is cut to its width.
  std::string echo;    // row 1 after the prompt, as typed and edited
  friend void PrintTo(const LineCase& c, std::ostream* os) {
    *os << "name=" << ::testing::PrintToString(c.name)
        << " result=" << ::testing::PrintToString(c.result)
        << " echo=" << ::testing::PrintToString(c.echo);
  }
};

std::vector<PcKey> typed(std::string_view text) {
  std::vector<PcKey> keys;
  for (char c : text) keys.push_back(letter(c));
  return keys;
}

// Lets the table join typed text and single keys in the order they are pressed. The left side is
// taken by value, so the shared key lists are not changed.
std::vector<PcKey> operator+(std::vector<PcKey> a, const std::vector<PcKey>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::vector<PcKey> enter{letter('\r')};
const std::vector<PcKey> back{letter('\b')};
const std::vector<PcKey> kEsc{letter('\x1b')};

class ReadLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ReadLine, EditsEchoesAndFitsTheLineToThirty) {
  const LineCase& c = GetParam();
  FakePc f;
  // Every key is queued before the read starts, so each list must end in Enter; without it the
  // editor would go on waiting for input.
  f.device.pending.assign(c.keys.begin(), c.keys.end());
  const std::string line = read_line(f.pc, "NAME? ");
  // Adding 30 blanks and then cutting at 30 pads short results and shortens long ones alike: ACE
  // gets 27 blanks, and 36 characters lose their last six.
  EXPECT_EQ(line, (c.result + std::string(30, ' ')).substr(0, 30));
  // The text grid keeps no trailing blanks.
  std::string row = "NAME? " + c.echo;
  // The prompt always contains visible characters, so the search finds one. With an empty echo,
  // `NAME? ` becomes `NAME?`.
  row.erase(row.find_last_not_of(' ') + 1);
  EXPECT_EQ(f.pc.screen.text_lines()[0], row);
  // Enter ends the line on the screen.
  EXPECT_EQ(f.pc.screen.cursor_row, 2);
  EXPECT_EQ(f.pc.screen.cursor_column, 1);
}

// Backspace at the start of the line must not eat into the prompt, and Escape takes back
// everything typed but leaves the read going, so the Q after it is the whole answer. In
// cut_to_thirty all 36 characters are echoed although only 30 are returned. Blanks that were typed
// belong to the result, at the front as well as at the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadLine,
    ::testing::Values(
        LineCase{"plain", typed("ACE") + enter, "ACE", "ACE"}, LineCase{"empty", enter, "", ""},
        LineCase{"commas", typed("Smith, J, Jr") + enter, "Smith, J, Jr", "Smith, J, Jr"},
        LineCase{"backspace", typed("ABX") + back + typed("C") + enter, "ABC", "ABC"},
        LineCase{"backspace_at_start_keeps_the_prompt", back + back + typed("A") + enter, "A", "A"},
        LineCase{"backspace_leaves_a_blank", typed("AB") + back + back + enter, "", ""},
        LineCase{"escape_takes_back_the_line", typed("XYZ") + kEsc + typed("Q") + enter, "Q", "Q"},
        LineCase{
            "extended_keys_ignored",
            typed("A") + std::vector<PcKey>{{0, scan::left}, {0, scan::del}} + typed("B") + enter,
            "AB", "AB"},
        LineCase{"cut_to_thirty", typed("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") + enter,
                 "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"},
        LineCase{"blanks_kept", typed("  A B  ") + enter, "  A B  ", "  A B  "}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(ReadLine, BackspaceStepsBackOverTheStartOfARow) {
  FakePc f;
  // Starting at column 79 puts `a` there, `b` in column 80 and `c` in the first column of the next
  // row. The two backspaces take back `c` and then `b`, the second of them across the row's start,
  // which leaves 78 blanks and the `a` on the first row and nothing on the second.
  move_cursor(f.pc, 1, 79);
  f.device.pending.assign(
      {letter('a'), letter('b'), letter('c'), letter('\b'), letter('\b'), letter('\r')});
  EXPECT_EQ(read_line(f.pc, "", 5), "a    ");
  const std::vector<std::string> lines = f.pc.screen.text_lines();
  EXPECT_EQ(lines[0], std::string(78, ' ') + "a");
  EXPECT_EQ(lines[1], "");
}

// A fake whose clock stands still except where a wait moves it, and which
// presses a key when simulated time passes `press_at`.
class PauseDevice : public FakeDevice {
 public:
  // A negative value means that no key will be pressed.
  double press_at = -1;
  // With a step of 0, reading the clock does not move it, so the ticks measured come from the
  // waits alone.
  PauseDevice() { step = 0; }
  void wait_for_input(WaitKind kind, double until, const Screen& picture,
                      DeviceAnswer& answer) override {
    // The key comes only in a wait that would last beyond its moment. Time then stops at that
    // moment, not at `until`, and clearing `press_at` makes sure it is pressed just once.
    // Returning here keeps the base class from carrying out the rest of the wait.
    if (press_at >= 0 && until > press_at) {
      time = press_at;
      press_at = -1;
      type("p");
      return;
    }
    FakeDevice::wait_for_input(kind, until, picture, answer);
  }
  // The number of whole ticks up to now. Rounding down makes the difference between two calls the
  // number of tick boundaries passed, not a length of time.
  int64_t tick() const { return static_cast<int64_t>(std::floor(time * ticks_per_second)); }
};

struct PauseCase {
  double time_of_day;
  int16_t seconds;
  int64_t ticks;
  friend void PrintTo(const PauseCase& c, std::ostream* os) {
    *os << "time_of_day=" << c.time_of_day << " seconds=" << +c.seconds << " ticks=" << c.ticks;
  }
};

class PauseWithoutKey : public ::testing::TestWithParam<PauseCase> {};

TEST_P(PauseWithoutKey, LastsTheWholeTicks) {
  PauseDevice device;
  device.time_of_day = GetParam().time_of_day;
  // The pause starts between two ticks and not on one, so the part of a tick already gone must not
  // change the count.
  device.time = 0.3;
  Platform pc(device);
  const int64_t before = device.tick();
  pause_seconds(pc, GetParam().seconds);
  EXPECT_EQ(device.tick() - before, GetParam().ticks);
}

// The PC's timer ticks about 18.2 times a second and a pause lasts whole ticks with the fraction
// dropped: 2 seconds are 36.4 ticks and give 36, 5 seconds are just over 91 and give 91. A pause
// of 0 must not wait for even one tick.
INSTANTIATE_TEST_SUITE_P(Cases, PauseWithoutKey,
                         ::testing::Values(PauseCase{43200, 2, 36}, PauseCase{43200, 1, 18},
                                           PauseCase{43200, 5, 91}, PauseCase{43200, 0, 0},
                                           // Across midnight, where the day's ticks start over.
                                           PauseCase{86399.5, 2, 36}),
                         NamedByFields{});

TEST(Pause, AKeyEndsItAndStaysUnread) {
  PauseDevice device;
  device.press_at = 0.5;
  Platform pc(device);
  pause_seconds(pc, 2);
  // The pause ends at the very moment of the key, well before its 2 seconds are over, and the poll
  // below shows that it did not take the key.
  EXPECT_DOUBLE_EQ(device.time, 0.5);
  EXPECT_EQ(poll_key(pc), "p");
}

TEST(Pause, AKeyWaitingBeforeItDoesNotShortenIt) {
  PauseDevice device;
  // This key is queued before the pause begins. Only a key that arrives during the pause may end
  // it, so a check for a non-empty buffer would not be enough: all 36 ticks must pass, and the key
  // must still be there for the next read.
  device.type("n");
  Platform pc(device);
  const int64_t before = device.tick();
  pause_seconds(pc, 2);
  EXPECT_EQ(device.tick() - before, 36);
  EXPECT_EQ(wait_key(pc), "n");
}

}  // namespace
}  // namespace orvane
