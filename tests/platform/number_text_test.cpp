// The score file's number texts: integers and reals as written, and field
// texts as read back.

#include "platform/pc/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iomanip>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <regex>
#include <string>

#include "support/case_names.h"

namespace orvane {
namespace {

using orvane::testing::NamedByFields;

// Non-negative numbers start straight with a digit here, unlike number_print_text, which puts a
// blank where the minus would be. Both ends of the 16-bit range are tried because -32768 has no
// positive counterpart in 16 bits, so digits taken from a 16-bit negation would go wrong there.
TEST(IntegerText, DigitsWithAMinusForNegatives) {
  EXPECT_EQ(integer_text(0), "0");
  EXPECT_EQ(integer_text(4), "4");
  EXPECT_EQ(integer_text(-5), "-5");
  EXPECT_EQ(integer_text(32767), "32767");
  EXPECT_EQ(integer_text(-32768), "-32768");
}

// The value is a 32-bit real, so a case such as 0.05f tests the stored binary value and not the
// decimal in the source. Nine digits in the failure message are enough to tell any two 32-bit
// reals apart.
struct RealCase {
  float value;
  const char* text;
  friend void PrintTo(const RealCase& c, std::ostream* os) {
    *os << "value=" << std::setprecision(9) << c.value
        << " text=" << ::testing::PrintToString(c.text);
  }
};

class RealText : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealText, ShortestFormOfSevenDigits) {
  EXPECT_EQ(real_text(GetParam().value), GetParam().text);
}

// The thirds show that digits come from the stored real: 200/3 is held as 66.6666641..., so seven
// digits give 66.66666 and not 66.66667. 100/32767 needs its last digit at the ninth decimal
// place, which is too far for ordinary notation, hence the E form. Negative zero loses its sign.
INSTANTIATE_TEST_SUITE_P(
    Percentages, RealText,
    ::testing::Values(RealCase{100, "100"}, RealCase{75, "75"}, RealCase{0, "0"},
                      RealCase{-0.0f, "0"}, RealCase{0.5f, ".5"}, RealCase{0.05f, ".05"},
                      RealCase{static_cast<float>(100.0 / 3.0), "33.33333"},
                      RealCase{static_cast<float>(200.0 / 3.0), "66.66666"},
                      RealCase{static_cast<float>(100.0 / 7.0), "14.28571"},
                      RealCase{static_cast<float>(100.0 / 32767.0), "3.051851E-03"},
                      RealCase{-2.5f, "-2.5"}, RealCase{-75, "-75"},
                      RealCase{static_cast<float>(-100.0 / 3.0), "-33.33333"}),
    NamedByFields{});

// Where ordinary notation gives way to E notation: at most 7 places before the
// point, and the last digit's power of ten within -7..7.
INSTANTIATE_TEST_SUITE_P(
    NotationBoundaries, RealText,
    ::testing::Values(RealCase{1234567, "1234567"}, RealCase{9999999, "9999999"},
                      RealCase{1000000, "1000000"}, RealCase{12345678, "1.234568E+07"},
                      RealCase{10000000, "1E+07"}, RealCase{1e8f, "1E+08"},
                      RealCase{-1e8f, "-1E+08"}, RealCase{0.1234567f, ".1234567"},
                      RealCase{0.01234567f, "1.234567E-02"}, RealCase{1e-7f, ".0000001"},
                      RealCase{1.5e-7f, "1.5E-07"}, RealCase{1e-8f, "1E-08"},
                      RealCase{123.4567f, "123.4567"}, RealCase{0.001f, ".001"}),
    NamedByFields{});

// Half up on the exact binary value, carries included.
INSTANTIATE_TEST_SUITE_P(
    Rounding, RealText,
    ::testing::Values(RealCase{1234568.5f, "1234569"},  // exactly half: up, not to even
                      RealCase{1234567.5f, "1234568"},
                      RealCase{1e11f, "1E+11"},  // 99999997952: the carry reaches a new decade
                      RealCase{std::nextafter(10.0f, 0.0f), "9.999999"},
                      RealCase{std::numeric_limits<float>::max(), "3.402823E+38"},
                      RealCase{std::numeric_limits<float>::denorm_min(), "1.401298E-45"}),
    NamedByFields{});

// An empty optional means the number was readable but its rounded value does not fit 16 bits. Text
// without a number is a different case and gives 0.
struct CountCase {
  const char* text;
  std::optional<int16_t> value;
  friend void PrintTo(const CountCase& c, std::ostream* os) {
    *os << "text=" << ::testing::PrintToString(c.text);
  }
};

class CountValue : public ::testing::TestWithParam<CountCase> {};

// Rounding comes before the range check. 32767.5 goes to the even neighbour 32768 and is refused,
// while -32768.5 goes to -32768 and still fits.
TEST_P(CountValue, RoundedHalfToEvenWithinSixteenBits) {
  EXPECT_EQ(count_value(GetParam().text), GetParam().value) << GetParam().text;
}

// The huge exponents check that an exponent too long for an integer is still handled by its sign:
// a large positive one is out of range, a large negative one gives 0. Reading stops at the first
// character that cannot continue the number, so "12ABC" is 12 and "E5", with no digits before the
// exponent, is 0.
INSTANTIATE_TEST_SUITE_P(
    Counts, CountValue,
    ::testing::Values(CountCase{"4", 4}, CountCase{"-5", -5}, CountCase{"+7", 7},
                      CountCase{"000012", 12}, CountCase{"2.5", 2}, CountCase{"3.5", 4},
                      CountCase{"-2.5", -2}, CountCase{"-3.5", -4}, CountCase{"0.5", 0},
                      CountCase{"1.5", 2}, CountCase{"2.4999", 2},
                      // Just above a half, further than a double can tell.
                      CountCase{"2.50000000000000000001", 3}, CountCase{"1.5E1", 15},
                      CountCase{"25D-1", 2}, CountCase{"3.2767D4", 32767},
                      CountCase{"32767", 32767}, CountCase{"32767.4", 32767},
                      CountCase{"-32768", -32768}, CountCase{"-32768.5", -32768},
                      CountCase{"32767.5", std::nullopt}, CountCase{"32768", std::nullopt},
                      CountCase{"-32769", std::nullopt}, CountCase{"40000", std::nullopt},
                      CountCase{"1E5", std::nullopt}, CountCase{"1E999999999999", std::nullopt},
                      CountCase{"1E-999999999999", 0}, CountCase{"1E-9", 0}, CountCase{"0.000", 0},
                      CountCase{"", 0}, CountCase{"-", 0}, CountCase{"ABC", 0}, CountCase{"E5", 0},
                      CountCase{"12ABC", 12}),
    NamedByFields{});

struct NumberCase {
  const char* text;
  double value;
  friend void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << "text=" << ::testing::PrintToString(c.text) << " value=" << c.value;
  }
};

class NumberValue : public ::testing::TestWithParam<NumberCase> {};

// The comparison is exact, with no tolerance: "0.1" must give the same double as the compiler's
// own 0.1.
TEST_P(NumberValue, SignDigitsPointAndExponent) {
  EXPECT_EQ(number_value(GetParam().text), GetParam().value) << GetParam().text;
}

// D and E mark an exponent alike, in either case. An exponent mark with no digits after it adds
// nothing, so "1E+" is 1, and a lone point is no number, so ".E5" is 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, NumberValue,
    ::testing::Values(NumberCase{"12", 12}, NumberCase{"-3.5", -3.5}, NumberCase{"+7", 7},
                      NumberCase{".5", 0.5}, NumberCase{"5.", 5}, NumberCase{"1.5E3", 1500},
                      NumberCase{"1.5D3", 1500}, NumberCase{"1.5d+3", 1500}, NumberCase{"1e2", 100},
                      NumberCase{"25D-1", 2.5}, NumberCase{"1E", 1}, NumberCase{"1E+", 1},
                      NumberCase{"12ABC", 12}, NumberCase{"", 0}, NumberCase{"-", 0},
                      NumberCase{"ABC", 0}, NumberCase{".E5", 0}, NumberCase{"0.1", 0.1}),
    NamedByFields{});

// The text has to be rounded once, straight to 32 bits. 1E-50 lies far below half the smallest
// real above zero and so becomes 0, while 3.4028235E38 lands on the largest finite real.
TEST(RealValue, TheNearest32BitReal) {
  EXPECT_EQ(real_value("33.33333"), 33.33333f);
  EXPECT_EQ(real_value("3.051851E-03"), 3.051851E-03f);
  EXPECT_EQ(real_value("1.5D3"), 1500.0f);
  EXPECT_EQ(real_value("-.5"), -0.5f);
  EXPECT_EQ(real_value("3.4028235E38"), std::numeric_limits<float>::max());
  EXPECT_EQ(real_value("1E-50"), 0.0f);
  EXPECT_EQ(real_value("ABC"), 0.0f);
  // Just above the half-way point between 1 and the next real: read through a
  // double it would land on the half and round down to 1.
  EXPECT_EQ(real_value("1.0000000596046447755"), std::nextafter(1.0f, 2.0f));
}

TEST(RealValue, BeyondTheRangeIsInfinite) {
  EXPECT_TRUE(std::isinf(real_value("3.5E38")));
  EXPECT_TRUE(std::isinf(real_value("-1D39")));
  EXPECT_TRUE(std::isinf(real_value("1E999999999999")));
}

// A decade's first text can name a real of the decade below: 1E+28 reads as
// 9.99999944E+27, whose own text is "9.999999E+27". The 7-digit format cannot
// do better there.
TEST(RealValue, APowerOfTenCanReadBackIntoTheDecadeBelow) {
  // The real just above 1e28f is about 1.00000006E+28, which shortens to "1E+28". The exact power
  // of ten lies slightly nearer to the real below it, so reading the text does not return the real
  // that was written.
  const float written = std::nextafter(1e28f, 1e30f);
  ASSERT_EQ(real_text(written), "1E+28");
  EXPECT_EQ(real_text(real_value("1E+28")), "9.999999E+27");
}

// Matches the three ways real_text can write a power of ten, with or without a minus: "1000",
// ".001" and "1E-08".
bool is_power_of_ten_text(const std::string& text) {
  return std::regex_match(text, std::regex(R"(-?(10*|\.0*1|1E[+-]\d\d))"));
}

TEST(RealTextRoundTrip, RandomRealsReadBackAsTheNearestRealAndPrintAlike) {
  // The three alternatives are a whole number of up to seven digits, a number with a point, and E
  // notation whose last decimal is not 0.
  const std::regex form(R"(-?(\d{1,7}|\d{0,6}\.\d{1,7}|\d(\.\d{0,5}[1-9])?E[+-]\d\d))");
  // The fixed seed gives the same 5000 bit patterns on every run, so a failure can be repeated.
  std::mt19937 bits(20240611);
  for (int i = 0; i < 5000; ++i) {
    // Random bits, unlike random values in a range, spread the reals over all exponents, both
    // signs and the denormals. Patterns that are infinite or not a number are skipped, since they
    // have no digits to compare.
    const float x = std::bit_cast<float>(static_cast<uint32_t>(bits()));
    if (!std::isfinite(x)) continue;
    const std::string text = real_text(x);
    SCOPED_TRACE(text);
    ASSERT_TRUE(std::regex_match(text, form));

    // The text is x to seven digits.
    const long double named = std::strtold(text.c_str(), nullptr);
    // Zero has no logarithm, so the size of its seventh digit cannot be worked out below.
    if (x != 0) {
      // One step of the seventh significant digit. For 123.4567 the logarithm's floor is 2, so the
      // step is 10 to the power -4 and the text may miss x by 0.00005. The small factor in the
      // check allows for rounding in this arithmetic.
      const long double unit =
          std::pow(10.0L, std::floor(std::log10(std::fabs(static_cast<long double>(x)))) - 6);
      EXPECT_LE(std::fabs(named - x), unit / 2 * (1 + 1e-9L));
    }

    // Read back: no real lies nearer to the text.
    const float read = real_value(text);
    const long double miss = std::fabs(static_cast<long double>(read) - named);
    EXPECT_LE(miss, std::fabs(static_cast<long double>(std::nextafter(read, INFINITY)) - named));
    EXPECT_LE(miss, std::fabs(static_cast<long double>(std::nextafter(read, -INFINITY)) - named));

    const std::string again = real_text(read);
    // A second text may differ just in the case of the test above: the first one names a power of
    // ten and the real read back lies closer to zero than that power.
    if (again != text) {
      EXPECT_TRUE(is_power_of_ten_text(text) && std::fabs(read) < std::fabs(named)) << again;
    }
  }
}

}  // namespace
}  // namespace orvane
