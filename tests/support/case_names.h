#pragma once
// Names for the cases of a parameterised suite, made from their fields as the
// case's PrintTo prints them, so a test's name reads as its case:
// `adapter=9 mode=2 result=0` is named adapter_9_mode_2_result_0, and
// `picture="##.#" number=-2.5` picture_hashhashphash_number_minus2p5.
//
//   INSTANTIATE_TEST_SUITE_P(Modes, SomeTest, Values(...), NamedByFields{});
//   INSTANTIATE_TEST_SUITE_P(Modes, ModeTest, Values(9, 2, 1), NamedBy{"mode"});

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace orvane::testing {

// The printed fields as a test name: letters and digits as they are, signs
// and points spelled out, any other run of characters one "_".
inline std::string case_name(std::string_view printed) {
  std::string name;
  const auto separate = [&name] {
    if (!name.empty() && name.back() != '_') name += '_';
  };
  for (const char c : printed) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      name += c;
      continue;
    }
    switch (c) {
      case '-':
        name += "minus";
        break;
      case '+':
        name += "plus";
        break;
      case '.':
        name += 'p';
        break;
      case '#':
        name += "hash";
        break;
      case '%':
        name += "percent";
        break;
      case ',':
        name += "comma";
        break;
      case '"':
      case '\'':
        break;
      default:
        separate();
    }
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name.empty() ? "empty" : name;
}

// Names each case by all its fields.
struct NamedByFields {
  template <typename T>
  std::string operator()(const ::testing::TestParamInfo<T>& info) const {
    return case_name(::testing::PrintToString(info.param));
  }
};

// Names each case of a one-value suite by what the value is: mode_9.
struct NamedBy {
  const char* field;
  template <typename T>
  std::string operator()(const ::testing::TestParamInfo<T>& info) const {
    return case_name(std::string(field) + "=" + ::testing::PrintToString(info.param));
  }
};

}  // namespace orvane::testing
