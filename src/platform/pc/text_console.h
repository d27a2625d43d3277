#pragma once
// Text at a cursor on the 25-row grid, drawn in the mode's font: plain texts
// and the number formats of number_text.h. Every print is echoed to the
// device.

#include <cstdint>
#include <string_view>

namespace orvane {

struct Platform;

enum class EndLine : bool { no = false, yes = true };

void move_cursor(Platform& pc, int16_t row, int16_t column);
void print_text(Platform& pc, std::string_view text, EndLine end);
void print_number(Platform& pc, int16_t number, EndLine end);
void print_formatted(Platform& pc, std::string_view picture, double number, EndLine end);

}  // namespace orvane
