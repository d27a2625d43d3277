// Build-time tool: turns Debian's console fonts (PSF1, 256 glyphs with a
// unicode table) into the PC's three bitmap fonts, laid out by the PC's own
// character codes (code page 437).
//
//   psf_to_cpp OUT.cpp VGA8.psf.gz VGA14.psf.gz VGA16.psf.gz
//
// The console fonts are ordered by their own code page, so every PC code is
// first named by its Unicode code point and then looked up in the font's
// unicode table. A code the font has no glyph for is drawn as the font's "?".

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/pc/code_page_437.h"

namespace {

constexpr uint8_t psf1_magic0 = 0x36;
constexpr uint8_t psf1_magic1 = 0x04;
constexpr uint8_t psf1_mode512 = 0x01;
constexpr uint8_t psf1_mode_has_tab = 0x02;
constexpr uint16_t table_sequence = 0xFFFE;  // starts a combining sequence
constexpr uint16_t table_end = 0xFFFF;       // ends one glyph's entries

struct PsfFont {
  int height = 0;
  int glyph_count = 0;
  std::vector<uint8_t> glyphs;           // glyph_count * height rows
  std::map<uint32_t, int> by_codepoint;  // the first glyph that shows each code point
};

std::optional<std::vector<uint8_t>> read_gzip(const char* path) {
  gzFile in = gzopen(path, "rb");
  if (in == nullptr) return std::nullopt;
  std::vector<uint8_t> bytes;
  std::array<uint8_t, 4096> chunk{};
  for (;;) {
    const int n = gzread(in, chunk.data(), static_cast<unsigned>(chunk.size()));
    if (n < 0) {
      gzclose(in);
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + n);
  }
  gzclose(in);
  return bytes;
}

std::optional<PsfFont> parse_psf1(const std::vector<uint8_t>& bytes, std::string& error) {
  if (bytes.size() < 4 || bytes[0] != psf1_magic0 || bytes[1] != psf1_magic1) {
    error = "not a PSF1 font";
    return std::nullopt;
  }
  const uint8_t mode = bytes[2];
  if ((mode & psf1_mode_has_tab) == 0) {
    error = "the font has no unicode table";
    return std::nullopt;
  }
  PsfFont font;
  font.height = bytes[3];
  font.glyph_count = (mode & psf1_mode512) != 0 ? 512 : 256;
  const size_t glyph_bytes =
      static_cast<size_t>(font.glyph_count) * static_cast<size_t>(font.height);
  if (font.height == 0 || bytes.size() < 4 + glyph_bytes) {
    error = "the font is cut short";
    return std::nullopt;
  }
  font.glyphs.assign(bytes.begin() + 4, bytes.begin() + 4 + static_cast<long>(glyph_bytes));

  size_t at = 4 + glyph_bytes;
  for (int glyph = 0; glyph < font.glyph_count; ++glyph) {
    bool in_sequence = false;
    for (;;) {
      if (at + 2 > bytes.size()) {
        error = "the unicode table is cut short";
        return std::nullopt;
      }
      const auto value = static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
      at += 2;
      if (value == table_end) break;
      if (value == table_sequence) {
        in_sequence = true;
        continue;
      }
      // Combining sequences name a glyph for several code points at once;
      // the PC's characters are all single code points.
      if (!in_sequence) font.by_codepoint.emplace(value, glyph);
    }
  }
  return font;
}

// The font's glyphs in PC character order; counts the codes it lacks.
std::vector<uint8_t> pc_order(const PsfFont& font, int& missing) {
  const auto h = static_cast<size_t>(font.height);
  const auto question = font.by_codepoint.find(U'?');
  const int fallback = question != font.by_codepoint.end() ? question->second : -1;
  std::vector<uint8_t> rows(256 * h, 0);
  missing = 0;
  for (size_t code = 0; code < 256; ++code) {
    const auto found = font.by_codepoint.find(orvane::cp437_to_unicode[code]);
    int glyph = fallback;
    if (found != font.by_codepoint.end()) {
      glyph = found->second;
    } else {
      ++missing;
    }
    if (glyph < 0) continue;  // not even a "?": leave the cell blank
    const auto from = font.glyphs.begin() + static_cast<long>(static_cast<size_t>(glyph) * h);
    std::copy(from, from + static_cast<long>(h), rows.begin() + static_cast<long>(code * h));
  }
  return rows;
}

void write_font(std::FILE* out, const char* name, const PsfFont& font,
                const std::vector<uint8_t>& rows, const char* source) {
  std::fprintf(out, "\n// %s, %d rows a glyph.\nconst uint8_t %s_rows[] = {", source, font.height,
               name);
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i % 16 == 0) std::fputs("\n   ", out);
    std::fprintf(out, " 0x%02x,", rows[i]);
  }
  std::fputs("\n};\n", out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s OUT.cpp VGA8.psf.gz VGA14.psf.gz VGA16.psf.gz\n", argv[0]);
    return 2;
  }
  struct Wanted {
    const char* name;
    int height;
    const char* path;
  };
  const std::array<Wanted, 3> wanted{{
      {"font8x8", 8, argv[2]},
      {"font8x14", 14, argv[3]},
      {"font8x16", 16, argv[4]},
  }};

  std::vector<PsfFont> fonts;
  std::vector<std::vector<uint8_t>> ordered;
  for (const Wanted& w : wanted) {
    const auto bytes = read_gzip(w.path);
    if (!bytes) {
      std::fprintf(stderr, "psf_to_cpp: cannot read %s\n", w.path);
      return 1;
    }
    std::string error;
    auto font = parse_psf1(*bytes, error);
    if (!font) {
      std::fprintf(stderr, "psf_to_cpp: %s: %s\n", w.path, error.c_str());
      return 1;
    }
    if (font->height != w.height) {
      std::fprintf(stderr, "psf_to_cpp: %s has %d rows a glyph, not %d\n", w.path, font->height,
                   w.height);
      return 1;
    }
    int missing = 0;
    ordered.push_back(pc_order(*font, missing));
    if (missing > 0) {
      std::fprintf(stderr, "psf_to_cpp: %s lacks %d of the PC's characters; they show as \"?\"\n",
                   w.path, missing);
    }
    fonts.push_back(std::move(*font));
  }

  const std::string out_path = argv[1];
  std::FILE* out = std::fopen(out_path.c_str(), "w");
  if (out == nullptr) {
    std::fprintf(stderr, "psf_to_cpp: cannot write %s\n", out_path.c_str());
    return 1;
  }
  std::fputs(
      "// Generated by psf_to_cpp from the console fonts; do not edit.\n"
      "#include \"platform/pc/pc_fonts.h\"\n\n"
      "namespace orvane {\n"
      "namespace {\n",
      out);
  for (size_t i = 0; i < wanted.size(); ++i) {
    write_font(out, wanted[i].name, fonts[i], ordered[i], wanted[i].path);
  }
  std::fputs("\n}  // namespace\n\n", out);
  for (size_t i = 0; i < wanted.size(); ++i) {
    std::fprintf(out, "const PcFont %s{%d, %s_rows};\n", wanted[i].name, wanted[i].height,
                 wanted[i].name);
  }
  std::fputs("\n}  // namespace orvane\n", out);
  if (std::fclose(out) != 0) {
    std::fprintf(stderr, "psf_to_cpp: cannot write %s\n", out_path.c_str());
    return 1;
  }
  return 0;
}
