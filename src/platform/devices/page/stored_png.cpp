// Pictures of the screen as PNG files where no libpng is at hand (the build
// for WebAssembly): the same indexed picture in the mode's palette, its image
// data kept in stored (uncompressed) deflate blocks. Larger than libpng's
// files, read the same by every viewer.

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/formats/png.h"

namespace orvane {

namespace {

uint32_t crc32_of(const uint8_t* data, size_t size, uint32_t crc = 0) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void put_u32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void put_chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  put_u32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put_u32(out, crc32_of(out.data() + start, out.size() - start));
}

// A zlib stream of stored blocks: no compression, every byte as it is.
std::vector<uint8_t> zlib_stored(const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> z{0x78, 0x01};
  constexpr size_t block = 65535;
  size_t at = 0;
  do {
    const size_t size = std::min(block, raw.size() - at);
    const bool last = at + size == raw.size();
    z.push_back(last ? 1 : 0);
    z.push_back(static_cast<uint8_t>(size & 0xFF));
    z.push_back(static_cast<uint8_t>(size >> 8));
    z.push_back(static_cast<uint8_t>(~size & 0xFF));
    z.push_back(static_cast<uint8_t>((~size >> 8) & 0xFF));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
             raw.begin() + static_cast<std::ptrdiff_t>(at + size));
    at += size;
  } while (at < raw.size());
  uint32_t a = 1, b = 0;
  for (const uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  put_u32(z, (b << 16) | a);
  return z;
}

}  // namespace

bool write_screen_png(const Screen& screen, const std::string& path, std::string& error) {
  const std::span<const Rgb> palette = mode_palette(screen.info.mode);
  const size_t colours = std::min<size_t>(palette.size(), 256);
  const auto width = static_cast<size_t>(screen.info.width);
  const auto height = static_cast<size_t>(screen.info.height);

  std::vector<uint8_t> header;
  put_u32(header, static_cast<uint32_t>(width));
  put_u32(header, static_cast<uint32_t>(height));
  header.insert(header.end(), {8, 3, 0, 0, 0});  // 8-bit palette indices
  std::vector<uint8_t> colour_map;
  for (size_t i = 0; i < colours; ++i)
    colour_map.insert(colour_map.end(), {palette[i].r, palette[i].g, palette[i].b});
  // Each row: filter type 0, then its indices; an index beyond the palette is
  // drawn as its highest colour, as the adapter does.
  std::vector<uint8_t> raw;
  raw.reserve(height * (width + 1));
  for (size_t y = 0; y < height; ++y) {
    raw.push_back(0);
    for (size_t x = 0; x < width; ++x) {
      raw.push_back(
          static_cast<uint8_t>(std::min<size_t>(screen.pixels[y * width + x], colours - 1)));
    }
  }

  static constexpr uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> file(std::begin(signature), std::end(signature));
  put_chunk(file, "IHDR", header);
  put_chunk(file, "PLTE", colour_map);
  put_chunk(file, "IDAT", zlib_stored(raw));
  put_chunk(file, "IEND", {});

  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  if (std::fclose(out) != 0 || !written) {
    error = "cannot write the file";
    return false;
  }
  return true;
}

}  // namespace orvane
