#pragma once
// Emscripten 3.1.6 ships libc++ 13, which lacks std::bit_cast; the compiler
// has it built in. Included before every source of the build for WebAssembly.

#include <bit>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
