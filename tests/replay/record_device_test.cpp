// The recording device: the program gets the played device's answers (its
// readings held to whole microseconds), and every line is on disk as soon as
// its call is answered, so a session killed at any moment keeps its replay.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/devices/recording_device.h"
#include "platform/formats/replay_file.h"
#include "replay/replay_records.h"
#include "support/fake_device.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using testing::FakeDevice;
using testing::read_file;
using testing::TempDir;

class Recording : public ::testing::Test {
 protected:
  void SetUp() override {
    played_.adapter = 1;
    played_.time_of_day = 3600.125;
    recording_ = std::make_unique<RecordingDevice>(played_, std::fopen("r.orv", "wb"), "r.orv",
                                                   "1.0.0", std::string("\"A\",1,1,100\r\n"),
                                                   [this] { return played_.time; });
  }
  TempDir dir_;
  FakeDevice played_;
  Screen picture_;
  std::unique_ptr<RecordingDevice> recording_;
};

TEST_F(Recording, TheHeaderHoldsWhatThePlayedDeviceOffers) {
  EXPECT_FALSE(recording_->offers_mode(9));
  EXPECT_FALSE(recording_->offers_mode(2));
  EXPECT_TRUE(recording_->offers_mode(1));
  EXPECT_EQ(recording_->start_time_of_day(), 3600.125);
  const ReplayParse p = parse_replay(read_file("r.orv"));
  ASSERT_TRUE(p.ok()) << p.error;
  EXPECT_FALSE(p.log.header.offers_mode[0]);
  EXPECT_TRUE(p.log.header.offers_mode[2]);
  EXPECT_TRUE(p.log.header.offers_80_columns_in_mode_1);
  EXPECT_FALSE(p.log.header.counting_takes_time);
  EXPECT_EQ(p.log.header.start_time_of_day, 3600.125);
  EXPECT_EQ(*p.log.header.scores, "\"A\",1,1,100\r\n");
}

TEST_F(Recording, EveryKeyIsOnDiskOnceItsCallIsAnswered) {
  played_.type("y");
  DeviceAnswer answer;
  recording_->collect_input(picture_, answer);
  ASSERT_EQ(answer.keys.size(), 1u);
  // Not closed, not shut down: as a session killed now would leave it.
  const ReplayParse p = parse_replay(read_file("r.orv"));
  ASSERT_TRUE(p.ok()) << p.error;
  ASSERT_EQ(testing::records_of(p.log).size(), 1u);
  EXPECT_EQ(testing::records_of(p.log)[0].keys[0].code, 'y');
  EXPECT_FALSE(p.log.end_status.has_value());
  EXPECT_EQ(recording_->shut_down(0, picture_), 0);
  EXPECT_EQ(parse_replay(read_file("r.orv")).log.end_status, 0);
}

TEST_F(Recording, ReadingsAreHeldToWholeMicrosecondsAndNeverGoBack) {
  DeviceAnswer answer;
  played_.step = 0;
  const double readings[] = {0.0000004, 0.0000016, 0.0000012, 2.5};
  const double given[] = {0, 0.000002, 0.000002, 2.5};
  for (size_t i = 0; i < 4; ++i) {
    played_.time = readings[i];
    EXPECT_EQ(recording_->read_time(picture_, answer), given[i]) << i;
  }
  recording_->shut_down(0, picture_);
  EXPECT_NE(read_file("r.orv").find("\nt 0\nt 2\nt 0\nt 2499998\nx 0\n"), std::string::npos)
      << read_file("r.orv");
}

// A played device that saves pictures during its next keyboard read, as the
// window does on PrintScreen, and names them in its answer.
class SavingDevice : public FakeDevice {
 public:
  std::vector<std::string> to_save;
  void collect_input(const Screen& picture, DeviceAnswer& answer) override {
    FakeDevice::collect_input(picture, answer);
    answer.pictures_saved.insert(answer.pictures_saved.end(), to_save.begin(), to_save.end());
    to_save.clear();
  }
};

TEST(RecordingPictures, APictureSavedDuringACallFollowsItsLine) {
  TempDir dir;
  SavingDevice played;
  RecordingDevice recording(played, std::fopen("r.orv", "wb"), "r.orv", "1.0.0", std::nullopt,
                            [&played] { return played.time; });
  Screen picture;
  DeviceAnswer answer;
  recording.present(picture, answer);
  // The second is no name a replay could write.
  played.to_save = {"orvane-001.png", "../elsewhere.png"};
  recording.collect_input(picture, answer);
  recording.shut_down(0, picture);
  const std::string text = read_file("r.orv");
  EXPECT_NE(text.find("\np\nc\ns orvane-001.png\nx 0\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("elsewhere"), std::string::npos);
}

TEST(RecordingToAFullDisk, TheSessionGoesOnAndSaysItIsUnrecorded) {
  TempDir dir;
  testing::write_file("s.keys", "wait 3\nkey Esc\nwait 4\nkey n Enter\nwait 5\nkey a b c\n");
  const std::string command = std::string("'") + ORVANE_HEADLESS +
                              "' --keys s.keys --record /dev/full --trace t.trace 2>err";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0);
  EXPECT_NE(read_file("err").find("cannot write the replay /dev/full: No space left on device; "
                                  "the session goes on unrecorded"),
            std::string::npos)
      << read_file("err");
  // Status 0: it went on to the closing pages' last key.
  EXPECT_NE(read_file("t.trace").find("\"event\":\"escape\""), std::string::npos);
}

}  // namespace
}  // namespace orvane
