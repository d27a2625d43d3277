#pragma once
// What the file tests share: a fresh directory to work in, a platform on the
// fake device, and the bytes of files.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/pc/files.h"
#include "platform/pc/fixed_width.h"
#include "support/fake_device.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace orvane::testing {

inline constexpr const char* kFileName = "TEST.DAT";

// A name cut or padded to the 30 characters of a name field.
inline std::string pad30(std::string_view name) {
  return fixed_width(name, 30);
}

class FilesTest : public ::testing::Test {
 protected:
  TempDir dir;
  FakePc fake;
  Platform& pc = fake.pc;

  void given(const std::string& bytes) { write_file(kFileName, bytes); }
  void given_fixture(std::string_view name) { given(fixture(name)); }
  std::string bytes() const { return read_file(kFileName); }
  static std::string temp_name() { return std::string(kFileName) + ".new"; }
};

}  // namespace orvane::testing
