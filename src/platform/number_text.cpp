#include "platform/number_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace orvane {

std::string integer_text(int16_t value) {
  return std::to_string(value);
}

std::string real_text(float value) {
  if (value == 0 || !std::isfinite(value)) return "0";

  // The exact decimal expansion of the float: glibc prints every digit of the
  // binary value, and 120 places hold all of them for the smallest float.
  char exact[160];
  std::snprintf(exact, sizeof exact, "%.120e", static_cast<double>(std::fabs(value)));
  // exact = "d.ddd...e±XX"
  std::string digits;
  digits.push_back(exact[0]);
  const char* p = exact + 2;
  while (*p != 'e') digits.push_back(*p++);
  int exponent = std::atoi(p + 1);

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

}  // namespace

double number_value(std::string_view text) {
  const NumberParts parts = number_parts(text);
  if (!parts.has_digits()) return 0;
  return std::strtod(c_number_text(parts).c_str(), nullptr);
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
  const NumberParts parts = number_parts(text);
  if (!parts.has_digits()) return 0;
  return std::strtof(c_number_text(parts).c_str(), nullptr);
}

}  // namespace orvane
