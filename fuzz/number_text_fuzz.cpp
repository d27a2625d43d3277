// Fuzzes the number texts of the score file. The input is a field's text: a
// count read from it must be its value rounded half to even, or "Overflow"
// outside 16 bits; a real read from it the 32-bit real nearest to it. Its
// first four bytes are also a 32-bit real, whose text must follow the file's
// rules (seven digits, half up, ordinary or scientific as the size says),
// read back as the nearest real of that text, and be written the same again.
//
// Every text is also compared with the conversions the game used before it
// read and wrote numbers with std::from_chars and std::to_chars, which the
// target keeps below: the counts, reals, real texts, picture texts and
// decimal numbers of the two must be the same, bit for bit.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/number_text.h"

namespace {

using orvane::count_value;
using orvane::decimal_number;
using orvane::number_value;
using orvane::picture_text;
using orvane::real_text;
using orvane::real_value;

[[noreturn]] void fault(const std::string& what, std::string_view text) {
  std::fprintf(stderr, "number_text_fuzz: %s, text \"%.*s\"\n", what.c_str(),
               static_cast<int>(text.size()), text.data());
  std::abort();
}

std::string shown(float value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
  return buffer;
}

// The first bytes of the input as a T.
template <typename T>
T load(const uint8_t* data) {
  T value;
  std::memcpy(&value, data, sizeof value);
  return value;
}

// Where the percentages of the game lie, with room below: its smallest,
// 100/32767, is about 0.003.
bool in_percentage_range(float value) {
  return std::fabs(value) >= 0.001f && std::fabs(value) <= 100;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// A count is the value rounded half to even, where the text's value is not
// so close to a half that a double cannot tell the side.
void check_count(std::string_view text) {
  const std::optional<int16_t> count = count_value(text);
  const double value = number_value(text);
  if (std::isnan(value)) fault("number_value is NaN", text);
  const double fraction = std::fabs(value) - std::floor(std::fabs(value));
  if (std::isfinite(value) && std::fabs(fraction - 0.5) < 1e-9) return;
  const double rounded = std::nearbyint(value);
  const bool fits = rounded >= -32768.0 && rounded <= 32767.0;
  if (fits != count.has_value()) {
    fault(fits ? "a count in range reads as Overflow" : "a count out of range is read", text);
  }
  if (count && static_cast<double>(*count) != rounded) {
    fault("count " + std::to_string(*count) + " is not the rounded value", text);
  }
}

// The real of a text is the nearest 32-bit real to its value, measured on the
// double of the text: its error is far below a float's step, though it can
// blur which side of a midpoint the text lies on.
void check_real(std::string_view text) {
  const float real = real_value(text);
  const double value = number_value(text);
  if (std::isnan(real)) fault("real_value is NaN", text);
  if (std::isinf(real)) {
    if (std::fabs(value) < static_cast<double>(std::numeric_limits<float>::max())) {
      fault("a real in range reads as infinite", text);
    }
    return;
  }
  if (!std::isfinite(value)) fault("an infinite value reads as " + shown(real), text);
  const long double distance = std::fabs(static_cast<long double>(value) - real);
  for (const float toward :
       {-std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()}) {
    const float neighbour = std::nextafter(real, toward);
    if (std::isinf(neighbour)) continue;
    const long double other = std::fabs(static_cast<long double>(value) - neighbour);
    if (other < distance * (1 - 1e-6L)) {
      fault("real " + shown(real) + " is not the nearest; " + shown(neighbour) + " is nearer",
            text);
    }
  }
}

// The parts of a real's text: its significant digits and the digit places
// before the point (the decimal exponent of the first digit plus one).
struct TextParts {
  std::string digits;
  int places = 0;
  bool scientific = false;
};

std::optional<TextParts> parse_real_text(std::string_view t) {
  TextParts parts;
  size_t i = 0;
  if (i < t.size() && t[i] == '-') ++i;
  const size_t e = t.find('E');
  parts.scientific = e != std::string_view::npos;
  const std::string_view mantissa = t.substr(i, parts.scientific ? e - i : std::string_view::npos);
  const size_t point = mantissa.find('.');
  const std::string_view whole = mantissa.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view{} : mantissa.substr(point + 1);
  for (char c : whole)
    if (!is_digit(c)) return std::nullopt;
  for (char c : fraction)
    if (!is_digit(c)) return std::nullopt;
  if (point != std::string_view::npos && fraction.empty()) return std::nullopt;  // "5."
  if (!whole.empty() && whole[0] == '0') return std::nullopt;  // no leading zero, not even "0."
  if (parts.scientific) {
    if (whole.size() != 1) return std::nullopt;
    const std::string_view exponent = t.substr(e + 1);
    if (exponent.size() < 3 || (exponent[0] != '+' && exponent[0] != '-')) return std::nullopt;
    for (char c : exponent.substr(1))
      if (!is_digit(c)) return std::nullopt;
    if (exponent.size() > 3 && exponent[1] == '0') return std::nullopt;  // at least two digits
    const int power = std::atoi(std::string(exponent.substr(1)).c_str());
    parts.places = (exponent[0] == '-' ? -power : power) + 1;
    parts.digits = std::string(whole) + std::string(fraction);
  } else if (!whole.empty()) {
    parts.places = static_cast<int>(whole.size());
    parts.digits = std::string(whole) + std::string(fraction);
  } else {
    const size_t zeros = fraction.find_first_not_of('0');
    if (zeros == std::string_view::npos) return std::nullopt;
    parts.places = -static_cast<int>(zeros);
    parts.digits = std::string(fraction.substr(zeros));
  }
  // The ordinary notation of a whole number carries its zeros: they are not
  // significant digits.
  if (!parts.scientific && fraction.empty()) {
    while (parts.digits.size() > 1 && parts.digits.back() == '0') parts.digits.pop_back();
  }
  if (parts.digits.empty() || parts.digits.back() == '0') return std::nullopt;
  return parts;
}

void check_real_text(float value) {
  const std::string t = real_text(value);
  if (value == 0 || !std::isfinite(value)) {
    if (t != "0") fault("zero or a non-number is written as " + t, t);
    return;
  }
  const std::optional<TextParts> parts = parse_real_text(t);
  if (!parts) fault("malformed text for " + shown(value), t);
  if ((t[0] == '-') != std::signbit(value)) fault("wrong sign for " + shown(value), t);
  const int n = static_cast<int>(parts->digits.size());
  if (n > 7) fault("more than seven digits for " + shown(value), t);
  const int last_power = parts->places - n;
  const bool ordinary = last_power >= -7 && last_power <= 7 && parts->places <= 7;
  if (ordinary == parts->scientific) fault("wrong notation for " + shown(value), t);

  // Within half a unit of the seventh digit of the value, and at or beyond the
  // value when it lies exactly halfway (half up).
  const double read = std::strtod(t.c_str(), nullptr);
  const long double exact = value;
  const long double unit = std::pow(10.0L, std::floor(std::log10(std::fabs(exact))) - 6);
  const long double error = std::fabs(static_cast<long double>(read) - exact);
  if (error > unit * 0.5000001L) fault("not the value to seven digits: " + shown(value), t);

  // The text reads back as its nearest real. Every percentage the game makes
  // (0, or 100/32767 to 100) is written alike again, so a table saved again
  // keeps its bytes. Elsewhere seven digits can fall on a power of ten whose
  // nearest real lies below it ("1E+28" reads as 9.9999994E+27, written
  // "9.999999E+27"; "1E-38" likewise): the text then settles with the next save.
  const float back = real_value(t);
  if (back != std::strtof(t.c_str(), nullptr)) fault("does not read back as its nearest real", t);
  const std::string again = real_text(back);
  if (again != t) {
    if (in_percentage_range(value)) fault("written again as " + again, t);
    if (real_text(real_value(again)) != again) fault("does not settle: " + again, t);
  }
}

// ---- The conversions before std::from_chars and std::to_chars -------------------
//
// Kept as they were, with strtod, strtof and snprintf, in the C locale the
// fuzzer runs in.
namespace before {

std::string real_text(float value) {
  if (value == 0 || !std::isfinite(value)) return "0";
  char exact[160];
  std::snprintf(exact, sizeof exact, "%.120e", static_cast<double>(std::fabs(value)));
  std::string digits;
  digits.push_back(exact[0]);
  const char* p = exact + 2;
  while (*p != 'e') digits.push_back(*p++);
  int exponent = std::atoi(p + 1);
  std::string kept = digits.substr(0, 7);
  if (digits[7] >= '5') {
    int i = 6;
    while (i >= 0 && kept[static_cast<size_t>(i)] == '9') kept[static_cast<size_t>(i--)] = '0';
    if (i < 0) {
      kept = "1000000";
      ++exponent;
    } else {
      ++kept[static_cast<size_t>(i)];
    }
  }
  while (kept.size() > 1 && kept.back() == '0') kept.pop_back();
  const int n = static_cast<int>(kept.size());
  const int places = exponent + 1;
  const int last_power = places - n;
  std::string text = value < 0 ? "-" : "";
  if (last_power >= -7 && last_power <= 7 && places <= 7) {
    if (places >= n) {
      text += kept;
      text.append(static_cast<size_t>(places - n), '0');
    } else if (places > 0) {
      text += kept.substr(0, static_cast<size_t>(places));
      text += '.';
      text += kept.substr(static_cast<size_t>(places));
    } else {
      text += '.';
      text.append(static_cast<size_t>(-places), '0');
      text += kept;
    }
    return text;
  }
  text += kept[0];
  if (n > 1) {
    text += '.';
    text += kept.substr(1);
  }
  const int magnitude = std::abs(exponent);
  text += exponent < 0 ? "E-" : "E+";
  if (magnitude < 10) text += '0';
  text += std::to_string(magnitude);
  return text;
}

// The field's number as a C number text, or "" where it has no digits.
std::string c_number_text(std::string_view text) {
  bool negative = false;
  std::string whole, fraction;
  long exponent = 0;
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  while (i < text.size() && is_digit(text[i])) whole.push_back(text[i++]);
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) fraction.push_back(text[i++]);
  }
  if (whole.empty() && fraction.empty()) return "";
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    size_t j = i + 1;
    bool negative_exponent = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) negative_exponent = text[j++] == '-';
    while (j < text.size() && is_digit(text[j])) {
      if (exponent < 1000000) exponent = exponent * 10 + (text[j] - '0');
      ++j;
    }
    if (negative_exponent) exponent = -exponent;
  }
  return (negative ? "-" : "") + (whole.empty() ? "0" : whole) + "." + fraction + "e" +
         std::to_string(exponent);
}

double number_value(std::string_view text) {
  const std::string c = c_number_text(text);
  return c.empty() ? 0 : std::strtod(c.c_str(), nullptr);
}

float real_value(std::string_view text) {
  const std::string c = c_number_text(text);
  return c.empty() ? 0 : std::strtof(c.c_str(), nullptr);
}

std::string picture_text(std::string_view picture, double number) {
  size_t start = 0;
  while (start < picture.size() && picture[start] != '#' &&
         !(picture[start] == '.' && start + 1 < picture.size() && picture[start + 1] == '#')) {
    ++start;
  }
  size_t end = start;
  int decimals = 0;
  bool point = false;
  for (; end < picture.size(); ++end) {
    const char c = picture[end];
    if (c == '#') {
      if (point) ++decimals;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  const size_t width = end - start;
  const int length = std::snprintf(nullptr, 0, "%.*f", decimals, number);
  std::string field(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
  std::snprintf(field.data(), field.size(), "%.*f", decimals, number);
  field.pop_back();
  if (point && decimals == 0) field += '.';
  std::string text(picture.substr(0, start));
  if (field.size() > width) {
    const size_t zero = field[0] == '-' ? 1 : 0;
    if (field.size() == width + 1 && field.compare(zero, 2, "0.") == 0) {
      field.erase(zero, 1);
    } else {
      text += '%';
    }
  }
  text.append(width > field.size() ? width - field.size() : 0, ' ');
  text += field;
  text += picture.substr(end);
  return text;
}

// The runner's and the key script's reading of a number.
std::optional<double> decimal_number(std::string_view word) {
  const std::string text(word);
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

}  // namespace before

// The same value, bit for bit (a zero's sign included).
bool same_bits(double a, double b) {
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

void compare_with_before(std::string_view text, const uint8_t* data, size_t size) {
  if (!same_bits(number_value(text), before::number_value(text))) {
    fault("number_value differs from before", text);
  }
  if (std::bit_cast<uint32_t>(real_value(text)) !=
      std::bit_cast<uint32_t>(before::real_value(text))) {
    fault("real_value differs from before", text);
  }
  // The old reading took blanks, hexadecimal and names as well; the new one
  // only decimal numbers, which must read alike.
  if (text.find_first_not_of("0123456789+-.eE") == std::string_view::npos) {
    const std::optional<double> now = decimal_number(text);
    const std::optional<double> then = before::decimal_number(text);
    if (now.has_value() != then.has_value() || (now && !same_bits(*now, *then))) {
      fault("decimal_number differs from before", text);
    }
  }

  std::vector<float> reals = {real_value(text), static_cast<float>(number_value(text))};
  std::vector<double> numbers = {number_value(text)};
  if (size >= 4) reals.push_back(std::bit_cast<float>(load<uint32_t>(data)));
  if (size >= 8) numbers.push_back(std::bit_cast<double>(load<uint64_t>(data)));
  for (const float real : reals) {
    if (real_text(real) != before::real_text(real)) {
      fault("real_text of " + shown(real) + " differs from before: " + real_text(real), text);
    }
    numbers.push_back(real);
  }

  // The pictures the game prints, and the text itself as a picture.
  constexpr std::string_view kPictures[] = {"##.##", "###.##", "###",      "##",    "#",   ".##",
                                            "#.",    "%##.#",  " ##.## %", "#.#.#", "x#x", ""};
  for (const double number : numbers) {
    for (const std::string_view picture : kPictures) {
      if (picture_text(picture, number) != before::picture_text(picture, number)) {
        fault("picture \"" + std::string(picture) + "\" differs from before", text);
      }
    }
    if (text.size() <= 64 && picture_text(text, number) != before::picture_text(text, number)) {
      fault("the text as a picture differs from before", text);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  compare_with_before(text, data, size);
  check_count(text);
  check_real(text);
  const float read = real_value(text);
  if (std::isfinite(read)) check_real_text(read);
  if (size >= 4) check_real_text(std::bit_cast<float>(load<uint32_t>(data)));
  return 0;
}
