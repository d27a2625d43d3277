/*
 * Decodes UTF-8 into code points and turns each into one PC code: printable ASCII stays as it is,
 * the rest is searched for in the table's upper half, and a character found in neither is dropped.
 */
#include "platform/pc/code_page_437.h"

namespace orvane {

std::string pc_characters(std::string_view utf8) {
  std::string codes;
  size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<uint8_t>(utf8[i]);
    uint32_t point = 0;
    size_t length = 1;
    if (lead < 0x80) {
      point = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      point = lead & 0x1Fu;
      length = 2;
    } else if ((lead & 0xF0) == 0xE0) {
      point = lead & 0x0Fu;
      length = 3;
    } else if ((lead & 0xF8) == 0xF0) {
      point = lead & 0x07u;
      length = 4;
    } else {
      ++i;  // a stray continuation byte
      continue;
    }
    if (i + length > utf8.size()) break;
    bool whole = true;
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<uint8_t>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) whole = false;
      // Each continuation byte adds six bits: C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
      point = (point << 6) | (next & 0x3Fu);
    }
    if (!whole) {
      // Skips the lead byte alone, so a plain character inside the broken sequence is still read.
      ++i;
      continue;
    }
    i += length;
    if (point >= 0x20 && point < 0x7F) {
      codes.push_back(static_cast<char>(point));
      continue;
    }
    // The PC's upper half: accented letters, currency, signs, box drawing.
    for (size_t code = 0x80; code < cp437_to_unicode.size(); ++code) {
      if (cp437_to_unicode[code] == point) {
        codes.push_back(static_cast<char>(code));
        break;
      }
    }
  }
  return codes;
}

}  // namespace orvane
