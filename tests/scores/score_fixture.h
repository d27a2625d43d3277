#pragma once
// What the score keeping tests share: a fresh directory for the score file, a
// device that types each answer only when the program waits for it (and
// remembers the screen it was waiting on), and the record lines as bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/fixed_width.h"
#include "platform/platform.h"
#include "scores/score_file.h"
#include "support/fake_device.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace orvane::testing {

// Each answer is typed when the program waits for a key with none left, so
// `screens` holds the text grid as the player saw it before every answer. An
// answer of a zero byte and a scan code is that extended key.
class AnsweringDevice : public FakeDevice {
 public:
  std::deque<std::string> answers;
  std::vector<std::vector<std::string>> screens;

  void wait_for_input(WaitKind kind, double until, const Screen& picture,
                      DeviceAnswer& answer) override {
    if (pending.empty() && !answers.empty() && kind != WaitKind::lock) {
      screens.push_back(picture.text_lines());
      const std::string& a = answers.front();
      if (a.size() == 2 && a[0] == '\0') {
        extended(static_cast<uint8_t>(a[1]));
      } else {
        type(a);
      }
      answers.pop_front();
    }
    FakeDevice::wait_for_input(kind, until, picture, answer);
  }
};

// A name cut or padded to the 30 characters of the file.
inline std::string name30(std::string_view name) {
  return fixed_width(name, name_width);
}

// One record line as the game writes it.
inline std::string record(std::string_view name, int attacks, int destroyed,
                          std::string_view percentage) {
  return "\"" + name30(name) + "\"," + std::to_string(attacks) + "," + std::to_string(destroyed) +
         "," + std::string(percentage) + "\r\n";
}

inline ScoreEntry entry(std::string_view name, int16_t attacks, int16_t destroyed,
                        float percentage) {
  ScoreEntry e;
  e.name = name30(name);
  e.attacks = attacks;
  e.destroyed = destroyed;
  e.percentage = percentage;
  return e;
}

class ScoreTest : public ::testing::Test {
 protected:
  TempDir dir;
  AnsweringDevice device;
  Platform pc{device};

  void write_scores(const std::string& bytes) { write_file(score_file_name, bytes); }
  std::string scores() const { return read_file(score_file_name); }
  void use_fixture(std::string_view file) { write_scores(fixture(file)); }
  // Nothing but the score file: a save left no temporary file behind.
  std::vector<std::string> directory_entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      names.push_back(e.path().filename().string());
    return names;
  }
  void answer(std::initializer_list<std::string> keys) {
    for (const auto& k : keys) device.answers.push_back(k);
  }
};

}  // namespace orvane::testing
