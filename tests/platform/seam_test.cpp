// The platform's side of the device seam: what it does with a device's
// answers. Keys wait for room or are lost as the device's keyboard is; a
// picture the device presented has no changed part left. And the terminal,
// the simplest device.

#include <gtest/gtest.h>

#include <string>

#include "platform/devices/terminal_device.h"
#include "platform/pc/display.h"
#include "platform/pc/files.h"
#include "platform/pc/keyboard.h"
#include "platform/platform.h"
#include "support/fake_device.h"

namespace orvane {
namespace {

using testing::FakeDevice;
using testing::FakePc;

std::string read_all_keys(Platform& pc) {
  std::string keys;
  for (std::string key = poll_key(pc); !key.empty(); key = poll_key(pc)) keys += key;
  return keys;
}

TEST(SeamKeys, AScriptsKeysWaitForRoomInTheBuffer) {
  FakePc f;
  f.device.type("abcdefghijklmnopqrst");
  collect_keys(f.pc);
  EXPECT_EQ(f.pc.keys.size(), 15u);
  EXPECT_EQ(f.pc.waiting_keys.size(), 5u);
  EXPECT_EQ(f.pc.keys.arrivals(), 15u);
  EXPECT_EQ(read_all_keys(f.pc), "abcdefghijklmnopqrst");
}

// A keyboard: a key pressed into a full buffer is lost, as on the PC, but
// it was pressed all the same.
class KeyboardDevice : public FakeDevice {
 public:
  bool full_buffer_loses_keys() override { return true; }
};

TEST(SeamKeys, AKeyboardsKeysAreLostWhenTheBufferIsFull) {
  KeyboardDevice device;
  Platform pc(device);
  device.type("abcdefghijklmnopqrst");
  collect_keys(pc);
  EXPECT_EQ(pc.keys.size(), 15u);
  EXPECT_TRUE(pc.waiting_keys.empty());
  EXPECT_EQ(pc.keys.arrivals(), 20u);
  EXPECT_EQ(read_all_keys(pc), "abcdefghijklmno");
}

TEST(SeamKeys, KeysFromAWaitArriveWithTheNextKeyboardRead) {
  FakePc f;
  f.device.type("w");
  wait_for_input(f.pc, WaitKind::key, -1);
  EXPECT_TRUE(f.pc.keys.empty());
  EXPECT_EQ(wait_key(f.pc), "w");
}

// Presents only when told to, like a window rate-limited to the display.
class SlowDisplay : public FakeDevice {
 public:
  bool shows = false;
  void present(const Screen&, DeviceAnswer& answer) override {
    ++presents;
    answer.presented = shows;
  }
};

TEST(SeamPicture, WhatWasNotPresentedStaysChanged) {
  SlowDisplay device;
  Platform pc(device);
  set_display_mode(pc, 9);
  present_picture(pc);
  EXPECT_FALSE(pc.screen.dirty.empty());
  device.shows = true;
  present_picture(pc);
  EXPECT_TRUE(pc.screen.dirty.empty());
  EXPECT_EQ(device.presents, 2);
}

TEST(TerminalDevice, PrintsTextAndEndsAWaitThatNoKeyCanEnd) {
  TerminalDevice device;
  Platform pc(device);
  EXPECT_FALSE(device.offers_mode(1));
  ::testing::internal::CaptureStdout();
  print_text(pc, "no graphics", EndLine::yes);
  DeviceAnswer answer;
  device.wait_for_input(WaitKind::key, -1, pc.screen, answer);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "no graphics\n");
  EXPECT_EQ(answer.end_status, 0);
  // A bounded wait passes its time.
  const double until = device_time(pc) + 0.02;
  wait_for_input(pc, WaitKind::idle, until);
  EXPECT_GE(device_time(pc), until);
}

}  // namespace
}  // namespace orvane
