#include "platform/input/typematic.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvane {
namespace {

constexpr PcKey up{0, 72};
constexpr PcKey kLetter{'a', 0};

// Every repeat due up to `now`, as the device collects them.
std::vector<PcKey> repeats(Typematic& t, double now) {
  std::vector<PcKey> keys;
  while (const auto k = t.due(now)) keys.push_back(*k);
  return keys;
}

TEST(Typematic, RepeatsTenTimesASecondAfterHalfASecond) {
  Typematic t;
  t.pressed(held_key(Key::up), up, 10.0);
  EXPECT_TRUE(repeats(t, 10.49).empty());
  ASSERT_EQ(repeats(t, 10.51).size(), 1u);
  EXPECT_TRUE(repeats(t, 10.59).empty());
  EXPECT_EQ(repeats(t, 10.61).size(), 1u);
  ASSERT_TRUE(t.next_repeat().has_value());
  EXPECT_NEAR(*t.next_repeat(), 10.7, 1e-9);
}

TEST(Typematic, MakesUpRepeatsMissedWhileNobodyLooked) {
  Typematic t;
  t.pressed(held_key(Key::up), up, 0.0);
  // 0.5, 0.6, ... 1.0: six repeats, each the held key.
  const std::vector<PcKey> keys = repeats(t, 1.05);
  ASSERT_EQ(keys.size(), 6u);
  for (const PcKey& k : keys) EXPECT_EQ(k.scan, 72);
}

TEST(Typematic, StopsWhenTheKeyIsLetGoOrAnotherIsPressed) {
  Typematic t;
  t.pressed(held_key(Key::up), up, 0.0);
  t.released(held_key(Key::down));  // some other key going up changes nothing
  EXPECT_EQ(repeats(t, 0.55).size(), 1u);
  t.released(held_key(Key::up));
  EXPECT_TRUE(repeats(t, 5.0).empty());
  EXPECT_FALSE(t.next_repeat().has_value());

  t.pressed(held_key(Key::up), up, 10.0);
  t.pressed(held_key(Key::left_shift), std::nullopt, 10.2);  // a key that types nothing
  EXPECT_TRUE(repeats(t, 12.0).empty());
  // Letting go of the earlier key does not bring its repeat back either.
  t.released(held_key(Key::left_shift));
  EXPECT_TRUE(repeats(t, 13.0).empty());
}

TEST(Typematic, OnlyTheKeyPressedLastRepeats) {
  Typematic t;
  t.pressed(held_key(Key::up), up, 0.0);
  t.pressed(held_key(Key::a), kLetter, 0.3);
  const std::vector<PcKey> keys = repeats(t, 0.85);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].code, 'a');
}

TEST(Typematic, RepeatsACharacterOnceItHasArrived) {
  Typematic t;
  t.pressed(held_key(Key::a), std::nullopt, 0.0);
  EXPECT_FALSE(t.next_repeat().has_value());
  EXPECT_TRUE(repeats(t, 0.7).empty());
  t.typed(kLetter);
  const std::vector<PcKey> keys = repeats(t, 0.75);
  ASSERT_EQ(keys.size(), 3u);  // 0.5, 0.6, 0.7: the delay counts from the key press
  EXPECT_EQ(keys[0].code, 'a');
}

TEST(Typematic, ForgetsEverythingWhenTheWindowLosesTheKeyboard) {
  Typematic t;
  t.pressed(held_key(Key::up), up, 0.0);
  t.release_all();
  t.typed(kLetter);
  EXPECT_TRUE(repeats(t, 3.0).empty());
}

}  // namespace
}  // namespace orvane
