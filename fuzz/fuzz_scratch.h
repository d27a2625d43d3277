#pragma once
// A folder of the fuzzer's own for whatever an input makes the game write: a
// replay's pictures and table, a script's snaps and texts. Made once, emptied
// before every input, so no input reaches a file outside it.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace orvane::fuzzing {

inline const std::filesystem::path& scratch_folder() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvane-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return std::filesystem::path(pattern);
  }();
  return folder;
}

// The folder, empty.
inline const std::filesystem::path& empty_scratch_folder() {
  const std::filesystem::path& folder = scratch_folder();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    std::filesystem::remove_all(entry.path(), ec);
  }
  return folder;
}

[[noreturn]] inline void fault(const char* target, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", target, what.c_str());
  std::abort();
}

// A message the game prints: every byte printable, and short.
inline bool printable_message(const std::string& text, size_t most) {
  if (text.size() > most) return false;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c >= 0x7F) return false;
  }
  return true;
}

}  // namespace orvane::fuzzing
