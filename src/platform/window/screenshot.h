#pragma once
// PrintScreen: the picture saved as a PNG file in the current directory under
// the next free name, at the mode's own resolution in its palette (see
// platform/png.h).

#include <filesystem>
#include <optional>

namespace orvane {

// orvane-001.png, orvane-002.png, ...: the first of them not in `directory`,
// or none when all 999 are taken.
std::optional<std::filesystem::path> next_screenshot_name(const std::filesystem::path& directory);

}  // namespace orvane
