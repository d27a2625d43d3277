#pragma once
// Emscripten 3.1.6 ships libc++ 13, which lacks std::bit_cast and the
// floating-point std::to_chars and std::from_chars. The compiler has
// bit_cast built in; the conversions are those of the C library beneath
// (musl's, with exact decimal output and correctly rounded input, in the
// only locale there is), which is what the standard defines them by.
// Included before every source of the build for WebAssembly.

#include <bit>
#include <charconv>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace std {

template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}

// As printf's %.*e, %.*f and %.*g.
inline to_chars_result to_chars(char* first, char* last, double value, chars_format format,
                                int precision) {
  const char* pattern = format == chars_format::scientific ? "%.*e"
                        : format == chars_format::fixed    ? "%.*f"
                                                           : "%.*g";
  const int size = std::snprintf(nullptr, 0, pattern, precision, value);
  if (size < 0 || size > last - first) return {last, errc::value_too_large};
  std::string text(static_cast<size_t>(size) + 1, '\0');
  std::snprintf(text.data(), text.size(), pattern, precision, value);
  std::memcpy(first, text.data(), static_cast<size_t>(size));
  return {first + size, errc{}};
}

// A decimal number, as strtod reads it, without the blanks or "+" it would
// skip; out of range where it rounds to an infinity or to zero from digits
// that are not all zero, and then the value is left alone.
template <class Real>
from_chars_result decimal_from_chars(const char* first, const char* last, Real& value) {
  const string text(first, last);
  if (text.empty() || text[0] == ' ' || text[0] == '+' || text[0] == '\t') {
    return {first, errc::invalid_argument};
  }
  char* end = nullptr;
  errno = 0;
  const Real read = sizeof(Real) == sizeof(float)
                        ? static_cast<Real>(std::strtof(text.c_str(), &end))
                        : static_cast<Real>(std::strtod(text.c_str(), &end));
  if (end == text.c_str()) return {first, errc::invalid_argument};
  const char* stop = first + (end - text.c_str());
  const bool nonzero_digits =
      text.find_first_of("123456789") < static_cast<size_t>(end - text.c_str());
  const bool beyond = std::isinf(read) && text.find_first_of("iI") == string::npos;
  if (beyond || (read == 0 && errno == ERANGE && nonzero_digits)) {
    return {stop, errc::result_out_of_range};
  }
  value = read;
  return {stop, errc{}};
}

inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
  return decimal_from_chars(first, last, value);
}

inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format = chars_format::general) {
  return decimal_from_chars(first, last, value);
}

}  // namespace std
#endif
