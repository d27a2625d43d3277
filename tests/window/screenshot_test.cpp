/*
 * Checks how a screenshot gets its file name and how the window title announces it. Names are
 * looked up in a scratch folder filled by each test, and the title is driven by times passed in,
 * so nothing here waits.
 */
#include "platform/devices/window/screenshot.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace orvane {
namespace {

using orvane::testing::TempDir;
using orvane::testing::write_file;

TEST(ScreenshotName, IsTheFirstFreeNumber) {
  TempDir dir;
  EXPECT_EQ(next_screenshot_name(dir.path()), dir.path() / "orvane-001.png");
  write_file(dir.path() / "orvane-001.png", "");
  // Leaves a gap at 002: the lowest free number is wanted, not the one after the highest.
  write_file(dir.path() / "orvane-003.png", "");
  EXPECT_EQ(next_screenshot_name(dir.path()), dir.path() / "orvane-002.png");
  write_file(dir.path() / "orvane-002.png", "");
  EXPECT_EQ(next_screenshot_name(dir.path()), dir.path() / "orvane-004.png");
}

TEST(ScreenshotName, ADanglingLinkTakesItsName) {
  TempDir dir;
  // A check that follows links would report this name as free, since the target does not exist.
  std::filesystem::create_symlink(dir.path() / "nowhere", dir.path() / "orvane-001.png");
  EXPECT_EQ(next_screenshot_name(dir.path()), dir.path() / "orvane-002.png");
}

TEST(ScreenshotName, NoneWhenAllAreTaken) {
  TempDir dir;
  for (int n = 1; n <= 999; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "orvane-%03d.png", n);
    write_file(dir.path() / name, "");
  }
  EXPECT_FALSE(next_screenshot_name(dir.path()).has_value());
}

// The window's title tells a saved picture's name for three seconds; a
// second picture saved meanwhile takes its place and its own three seconds.
TEST(WindowTitle, ShowsTheSavedNameForThreeSeconds) {
  WindowTitle title;
  EXPECT_EQ(title.text(), "Orvane");
  EXPECT_EQ(title.changes_back_at(), -1);
  EXPECT_FALSE(title.update(100));

  title.picture_saved("orvane-001.png", 10);
  EXPECT_EQ(title.text(), "Orvane - saved orvane-001.png");
  EXPECT_EQ(title.changes_back_at(), 13);
  EXPECT_FALSE(title.update(12.9));
  EXPECT_EQ(title.text(), "Orvane - saved orvane-001.png");

  title.picture_saved("orvane-002.png", 12);
  // The first picture's time ran out at 13, so still showing a name at 14.9 proves that the second
  // picture restarted the three seconds. The update that restores the title is the one that
  // returns true.
  EXPECT_FALSE(title.update(14.9));
  EXPECT_EQ(title.text(), "Orvane - saved orvane-002.png");
  EXPECT_TRUE(title.update(15));
  EXPECT_EQ(title.text(), "Orvane");
  EXPECT_EQ(title.changes_back_at(), -1);
  EXPECT_FALSE(title.update(16));
}

}  // namespace
}  // namespace orvane
