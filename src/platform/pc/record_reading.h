#pragma once
// The reading rules of a record's fields over any source of bytes: the file's
// bytes in memory, or the open file read as it goes. A source gives chunk(),
// the bytes still to read as far as it holds them (empty only at the end of
// the data), and advance(n). Only the platform's file code includes this.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/pc/fixed_width.h"
#include "platform/pc/number_text.h"
#include "platform/pc/record_text.h"

namespace orvane::reading {

inline constexpr char ctrl_z = 0x1A;
// How much of the data a source hands over at a time.
inline constexpr size_t read_window = 64 * 1024;

template <class Source>
int peek(Source& s) {
  const std::string_view c = s.chunk();
  return c.empty() ? -1 : static_cast<unsigned char>(c[0]);
}

// A line ends with CR LF; a lone LF (a file edited on today's machines) or a
// lone CR ends it as well.
inline constexpr std::string_view name_ends = ",\r\n";
inline constexpr std::string_view number_ends = " ,\r\n";
// A message quotes this much of a field at most.
inline constexpr size_t excerpt_length = 16;
// The significant digits a number keeps: more than a 32-bit real needs to be
// rounded correctly, and far more than a count.
inline constexpr size_t kept_digits = 200;
// Beyond this power of ten every number text is zero or out of every range.
inline constexpr int64_t exponent_bound = 999999;

// The length of the bytes before the first of `stops`, or the chunk's size.
inline size_t span_until(std::string_view chunk, std::string_view stops) {
  size_t stop = chunk.size();
  for (const char c : stops) {
    const void* hit = std::memchr(chunk.data(), c, stop);
    if (hit != nullptr) stop = static_cast<size_t>(static_cast<const char*>(hit) - chunk.data());
  }
  return stop;
}

template <class Source>
void skip_blanks(Source& s) {
  for (;;) {
    const std::string_view c = s.chunk();
    if (c.empty()) return;
    const size_t n = c.find_first_not_of(' ');
    if (n != std::string_view::npos) {
      s.advance(n);
      return;
    }
    s.advance(c.size());
  }
}

// After a field: its blanks, then one comma or one line end.
template <class Source>
void end_field(Source& s) {
  skip_blanks(s);
  const int c = peek(s);
  if (c == ',' || c == '\n') {
    s.advance(1);
  } else if (c == '\r') {
    s.advance(1);
    if (peek(s) == '\n') s.advance(1);
  }
}

// The start of a field: blanks skipped, and the data must not end here.
template <class Source>
ReadFailure start_field(Source& s) {
  skip_blanks(s);
  if (peek(s) < 0) return {"Input past end of file", "the data ends before the next field"};
  return {};
}

// Passes over the bytes up to the first of `stops`, which is left unread, or
// to the end of the data; the first `keep` of them go to `kept`.
template <class Source>
void pass_until(Source& s, std::string_view stops, std::string& kept, size_t keep) {
  for (;;) {
    const std::string_view c = s.chunk();
    if (c.empty()) return;
    const size_t n = span_until(c, stops);
    if (kept.size() < keep) kept.append(c.substr(0, std::min(n, keep - kept.size())));
    s.advance(n);
    if (n < c.size()) return;
  }
}

// A field's text as a message quotes it: its first bytes, printable, with
// every other byte as \xNN, and its length where it is longer.
inline std::string excerpt(std::string_view start, uint64_t length) {
  std::string quoted = "\"";
  for (const char ch : start) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += ch;
    } else if (c >= 0x20 && c < 0x7F) {
      quoted += ch;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      quoted += hex;
    }
  }
  if (length > start.size()) quoted += "...";
  quoted += '"';
  if (length > start.size()) quoted += " (" + std::to_string(length) + " characters)";
  return quoted;
}

// A number field's text, taken in as it is read and kept in a bounded form
// that reads as the same value: the sign, the first significant digits (any
// non-zero digit beyond them kept as one more "1", enough for every rounding)
// and where the point falls. The steps are those of the reading rules: an
// optional sign, digits, an optional point and fraction, an optional exponent
// after E or D; whatever follows is ignored.
class NumberText {
 public:
  void take(std::string_view piece) {
    for (size_t i = 0; i < piece.size(); ++i) {
      const char c = piece[i];
      switch (stage_) {
        case Stage::sign:
          stage_ = Stage::whole;
          if (c == '+' || c == '-') {
            negative_ = c == '-';
            break;
          }
          [[fallthrough]];
        case Stage::whole:
          if (is_digit(c)) {
            i += digit_run(piece, i, true) - 1;
          } else if (c == '.') {
            stage_ = Stage::fraction;
          } else {
            after_digits(c);
          }
          break;
        case Stage::fraction:
          if (is_digit(c)) {
            i += digit_run(piece, i, false) - 1;
          } else {
            after_digits(c);
          }
          break;
        case Stage::exponent_sign:
          stage_ = Stage::exponent;
          if (c == '+' || c == '-') {
            negative_exponent_ = c == '-';
            break;
          }
          [[fallthrough]];
        case Stage::exponent:
          if (!is_digit(c)) {
            stage_ = Stage::done;
          } else if (exponent_ < 1000000) {
            // Beyond a million the value is zero or out of every range anyway.
            exponent_ = exponent_ * 10 + (c - '0');
          }
          break;
        case Stage::done:
          return;
      }
    }
  }

  // The text of the same value, short: "-.31415E1". Empty when the text has
  // no digits, which reads as 0.
  std::string text() const {
    if (!any_digit_) return "";
    std::string t = negative_ ? "-" : "";
    if (digits_.empty()) return t + "0";
    t += '.';
    t += digits_;
    if (more_) t += '1';
    int64_t point = point_ + (negative_exponent_ ? -exponent_ : exponent_);
    point = std::clamp(point, -exponent_bound, exponent_bound);
    t += 'E';
    t += std::to_string(point);
    return t;
  }

 private:
  enum class Stage { sign, whole, fraction, exponent_sign, exponent, done };

  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  // A run of digits from piece[i]; returns its length.
  size_t digit_run(std::string_view piece, size_t i, bool whole) {
    const size_t start = i;
    any_digit_ = true;
    for (; i < piece.size() && is_digit(piece[i]); ++i) {
      const char c = piece[i];
      if (digits_.empty() && c == '0') {
        // A leading zero: before the point it counts for nothing, after it
        // moves the point.
        if (!whole) --point_;
        continue;
      }
      if (whole) ++point_;
      if (digits_.size() < kept_digits) {
        digits_.push_back(c);
      } else if (c != '0') {
        more_ = true;
      }
    }
    return i - start;
  }

  void after_digits(char c) {
    const bool exponent = c == 'E' || c == 'e' || c == 'D' || c == 'd';
    stage_ = any_digit_ && exponent ? Stage::exponent_sign : Stage::done;
  }

  Stage stage_ = Stage::sign;
  bool negative_ = false;
  bool any_digit_ = false;
  std::string digits_;
  bool more_ = false;
  int64_t point_ = 0;  // digit places before the point, counted from the first significant digit
  bool negative_exponent_ = false;
  int64_t exponent_ = 0;
};

// A number field: runs to the next blank, comma or line end.
template <class Source>
ReadFailure number_field(Source& s, std::string& value, std::string& quoted) {
  ReadFailure failure = start_field(s);
  if (failure.failed()) return failure;
  NumberText number;
  std::string start;
  uint64_t length = 0;
  for (;;) {
    const std::string_view c = s.chunk();
    if (c.empty()) break;
    const size_t n = span_until(c, number_ends);
    const std::string_view piece = c.substr(0, n);
    if (start.size() < excerpt_length) {
      start.append(piece.substr(0, excerpt_length - start.size()));
    }
    number.take(piece);
    length += n;
    s.advance(n);
    if (n < c.size()) break;
  }
  end_field(s);
  value = number.text();
  quoted = excerpt(start, length);
  return {};
}

template <class Source>
ReadFailure text_field(Source& s, std::string& text, int width) {
  ReadFailure failure = start_field(s);
  if (failure.failed()) return failure;
  const size_t keep = static_cast<size_t>(width > 0 ? width : 0);
  std::string value;
  if (peek(s) == '"') {
    // A quoted name holds everything up to the next quote, commas and line
    // ends included.
    s.advance(1);
    pass_until(s, "\"", value, keep);
    if (peek(s) == '"') s.advance(1);
  } else {
    // An unquoted name runs to the next comma or line end, its trailing
    // blanks dropped; cut and padded with blanks to the width, that is its
    // first `width` bytes.
    pass_until(s, name_ends, value, keep);
  }
  end_field(s);
  text = fixed_width(value, width);
  return {};
}

template <class Source>
ReadFailure integer_field(Source& s, int16_t& integer) {
  std::string text, quoted;
  ReadFailure failure = number_field(s, text, quoted);
  if (failure.failed()) return failure;
  const std::optional<int16_t> value = count_value(text);
  if (!value) return {"Overflow", "the count " + quoted + " lies outside -32768 to 32767"};
  integer = *value;
  return {};
}

template <class Source>
ReadFailure real_field(Source& s, float& real) {
  std::string text, quoted;
  ReadFailure failure = number_field(s, text, quoted);
  if (failure.failed()) return failure;
  const float value = real_value(text);
  if (std::isinf(value)) return {"Overflow", "the number " + quoted + " lies beyond a 32-bit real"};
  real = value;
  return {};
}

}  // namespace orvane::reading
