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

namespace {

// Code page 437: the Unicode code point of each PC character code. Code 0 is
// the PC's blank.
constexpr std::array<uint16_t, 256> kCp437{
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

constexpr uint8_t kPsf1Magic0 = 0x36;
constexpr uint8_t kPsf1Magic1 = 0x04;
constexpr uint8_t kPsf1Mode512 = 0x01;
constexpr uint8_t kPsf1ModeHasTab = 0x02;
constexpr uint16_t kTableSequence = 0xFFFE;  // starts a combining sequence
constexpr uint16_t kTableEnd = 0xFFFF;       // ends one glyph's entries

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
  if (bytes.size() < 4 || bytes[0] != kPsf1Magic0 || bytes[1] != kPsf1Magic1) {
    error = "not a PSF1 font";
    return std::nullopt;
  }
  const uint8_t mode = bytes[2];
  if ((mode & kPsf1ModeHasTab) == 0) {
    error = "the font has no unicode table";
    return std::nullopt;
  }
  PsfFont font;
  font.height = bytes[3];
  font.glyph_count = (mode & kPsf1Mode512) != 0 ? 512 : 256;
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
      if (value == kTableEnd) break;
      if (value == kTableSequence) {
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
    const auto found = font.by_codepoint.find(kCp437[code]);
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
  std::fprintf(out, "\n// %s, %d rows a glyph.\nconst uint8_t k%sRows[] = {", source, font.height,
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
      {"Font8x8", 8, argv[2]},
      {"Font8x14", 14, argv[3]},
      {"Font8x16", 16, argv[4]},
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
      "#include \"platform/pc_fonts.h\"\n\n"
      "namespace orvane {\n"
      "namespace {\n",
      out);
  for (size_t i = 0; i < wanted.size(); ++i) {
    write_font(out, wanted[i].name, fonts[i], ordered[i], wanted[i].path);
  }
  std::fputs("\n}  // namespace\n\n", out);
  for (size_t i = 0; i < wanted.size(); ++i) {
    std::fprintf(out, "const PcFont k%s{%d, k%sRows};\n", wanted[i].name, wanted[i].height,
                 wanted[i].name);
  }
  std::fputs("\n}  // namespace orvane\n", out);
  if (std::fclose(out) != 0) {
    std::fprintf(stderr, "psf_to_cpp: cannot write %s\n", out_path.c_str());
    return 1;
  }
  return 0;
}
