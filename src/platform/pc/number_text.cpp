#include "platform/pc/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <system_error>

namespace orvane {

std::string integer_text(int16_t value) {
  return std::to_string(value);
}

std::string real_text(float value) {
  if (value == 0 || !std::isfinite(value)) return "0";

  // The exact decimal expansion of the float: every digit of the binary
  // value, and 120 places hold all of them for the smallest float.
  char exact[160];
  const std::to_chars_result written =
      std::to_chars(exact, exact + sizeof exact, static_cast<double>(std::fabs(value)),
                    std::chars_format::scientific, 120);
  // exact = "d.ddd...e±XX"
  const std::string_view expansion(exact, static_cast<size_t>(written.ptr - exact));
  const size_t e = expansion.find('e');
  std::string digits(1, expansion[0]);
  digits.append(expansion.substr(2, e - 2));
  int exponent = 0;
  const std::string_view power = expansion.substr(e + (expansion[e + 1] == '+' ? 2 : 1));
  std::from_chars(power.data(), power.data() + power.size(), exponent);

  // Seven significant digits, half up on the exact value: only the first
  // dropped digit decides.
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
  const int places = exponent + 1;  // digit places before the point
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
  const int magnitude = std::abs(exponent);  // at most 45 for a 32-bit real
  text += exponent < 0 ? "E-" : "E+";
  if (magnitude < 10) text += '0';
  text += std::to_string(magnitude);
  return text;
}

namespace {

// A field's number text taken apart: the sign, the digits before and after
// the point, and the exponent. Whatever follows the number is ignored.
struct NumberParts {
  bool negative = false;
  std::string whole;
  std::string fraction;
  long exponent = 0;
  bool has_digits() const { return !whole.empty() || !fraction.empty(); }
};

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

NumberParts number_parts(std::string_view text) {
  NumberParts parts;
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) parts.negative = text[i++] == '-';
  while (i < text.size() && is_digit(text[i])) parts.whole.push_back(text[i++]);
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) parts.fraction.push_back(text[i++]);
  }
  if (!parts.has_digits()) return parts;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    size_t j = i + 1;
    bool negative_exponent = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) negative_exponent = text[j++] == '-';
    long exponent = 0;
    while (j < text.size() && is_digit(text[j])) {
      // Beyond a million the value is zero or out of every range anyway.
      if (exponent < 1000000) exponent = exponent * 10 + (text[j] - '0');
      ++j;
    }
    parts.exponent = negative_exponent ? -exponent : exponent;
  }
  return parts;
}

// The parts as a C number text, for the library's correctly rounded readers.
std::string c_number_text(const NumberParts& parts) {
  std::string text = parts.negative ? "-" : "";
  text += parts.whole.empty() ? "0" : parts.whole;
  text += '.';
  text += parts.fraction;
  text += 'e';
  text += std::to_string(parts.exponent);
  return text;
}

// Whether the parts' value is 1 or more in size: where a value out of range
// lies beyond the largest real rather than below the smallest.
bool at_least_one(const NumberParts& parts) {
  const std::string digits = parts.whole + parts.fraction;
  const size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return false;
  const long places = static_cast<long>(parts.whole.size()) - static_cast<long>(first);
  return places + parts.exponent > 0;
}

// The nearest Real to the parts, correctly rounded; beyond the largest real
// the infinity of its sign, below the smallest a zero of its sign.
template <typename Real>
Real nearest_value(const NumberParts& parts) {
  if (!parts.has_digits()) return 0;
  const std::string text = c_number_text(parts);
  Real value = 0;
  const std::from_chars_result read =
      std::from_chars(text.data(), text.data() + text.size(), value);
  if (read.ec == std::errc::result_out_of_range) {
    value = at_least_one(parts) ? std::numeric_limits<Real>::infinity() : 0;
    if (parts.negative) value = -value;
  }
  return value;
}

}  // namespace

double number_value(std::string_view text) {
  return nearest_value<double>(number_parts(text));
}

std::optional<int16_t> count_value(std::string_view text) {
  const NumberParts parts = number_parts(text);
  // Rounded on the decimal digits themselves, so no binary step can move a
  // value off an exact half.
  std::string digits = parts.whole + parts.fraction;
  long point = static_cast<long>(parts.whole.size()) + parts.exponent;
  size_t first = 0;
  while (first < digits.size() && digits[first] == '0') {
    ++first;
    --point;
  }
  digits.erase(0, first);
  if (digits.empty() || point < 0) return 0;  // below 0.1: rounds to 0
  if (point > 5) return std::nullopt;         // 100000 or more

  const auto places = static_cast<size_t>(point);
  long whole = 0;
  for (size_t i = 0; i < places; ++i)
    whole = whole * 10 + (i < digits.size() ? digits[i] - '0' : 0);
  if (places < digits.size()) {
    const char dropped = digits[places];
    const bool beyond_half = digits.find_first_not_of('0', places + 1) != std::string::npos;
    if (dropped > '5' || (dropped == '5' && (beyond_half || whole % 2 == 1))) ++whole;
  }
  if (parts.negative) whole = -whole;
  if (whole < -32768 || whole > 32767) return std::nullopt;
  return static_cast<int16_t>(whole);
}

float real_value(std::string_view text) {
  return nearest_value<float>(number_parts(text));
}

std::string number_print_text(int16_t number) {
  const int32_t value = number;
  std::string text = value < 0 ? "-" : " ";
  text += std::to_string(value < 0 ? -value : value);
  text += ' ';
  return text;
}

namespace {

// The number with `decimals` places after the point, rounded from its exact
// binary value, ties to even: "-0.50", "123", "inf".
std::string fixed_text(double number, int decimals) {
  // 309 digits before the point at the most, and the places after it.
  std::string text(320 + static_cast<size_t>(decimals), '\0');
  const std::to_chars_result written = std::to_chars(text.data(), text.data() + text.size(), number,
                                                     std::chars_format::fixed, decimals);
  text.resize(static_cast<size_t>(written.ptr - text.data()));
  return text;
}

}  // namespace

// The digit positions are the "#"s with at most one "." among them; text
// before and after them is printed as it stands.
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

  std::string field = fixed_text(number, decimals);
  if (point && decimals == 0) field += '.';
  std::string text(picture.substr(0, start));
  if (field.size() > width) {
    // A picture with no place before the point leaves out the leading zero.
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

namespace {

// [+-] digits [. digits] [e [+-] digits], with a digit before or after the
// point: the decimal numbers of C, without blanks, hexadecimal or names.
bool is_decimal_number(std::string_view text) {
  size_t i = 0;
  const auto digits = [&] {
    const size_t from = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    return i > from;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  bool mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa = digits() || mantissa;
  }
  if (!mantissa) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == text.size();
}

}  // namespace

std::optional<double> decimal_number(std::string_view text) {
  if (!is_decimal_number(text)) return std::nullopt;
  const double value = number_value(text);
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace orvane
