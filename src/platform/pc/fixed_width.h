#pragma once
// The PC's fixed-width texts: a name field, a line typed at a prompt.

#include <string>
#include <string_view>

namespace orvane {

// The text cut or blank-padded to `width` characters (none below 0): "ACE"
// at 30 is "ACE" and 27 blanks.
inline std::string fixed_width(std::string_view text, int width) {
  const size_t size = width > 0 ? static_cast<size_t>(width) : 0;
  std::string fitted(text.substr(0, size));
  fitted.resize(size, ' ');
  return fitted;
}

}  // namespace orvane
