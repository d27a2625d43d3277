#pragma once
// The stored score files the tests start from, in tests/data. The score
// file's fuzzer takes them as seeds too (scripts/test), so each is kept once.

#include <filesystem>
#include <string>
#include <string_view>

#include "support/temp_dir.h"

namespace orvane::testing {

// The bytes of tests/data/<name>.
inline std::string fixture(std::string_view name) {
  return read_file(std::filesystem::path(ORVANE_TEST_DATA) / name);
}

}  // namespace orvane::testing
