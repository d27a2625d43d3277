#pragma once
// Display and text services: graphics in world coordinates, and text at a
// cursor with plain and picture number formats.

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

struct Platform;

inline constexpr int16_t kNoSuchMode = 5;  // the error code of a mode the adapter lacks
inline constexpr int16_t kDefaultColour = -1;

enum class LineKind : int16_t { line = 0, box = 1, filled_box = 2 };
enum class EndLine : bool { no = false, yes = true };

// Selects the mode and clears the screen. Returns 0, or kNoSuchMode.
int16_t set_display_mode(Platform& pc, int16_t mode);
// 80 columns in mode 1 switch to mode 2. Returns 0, or kNoSuchMode.
int16_t set_text_width(Platform& pc, int16_t columns);
// Graphics and text to colour 0; cursor to row 1, column 1.
void clear_screen(Platform& pc);
// Maps the rectangle onto the whole screen, larger y at the top.
void set_world_window(Platform& pc, float x1, float y1, float x2, float y2);

// A line, a box outline or a filled box between two world points; the last
// point becomes (x2, y2). End points far outside the window are clipped.
void draw_line(Platform& pc, float x1, float y1, float x2, float y2, int16_t colour,
               LineKind kind);
void line_to(Platform& pc, float x, float y, int16_t colour);
void plot_point(Platform& pc, float x, float y, int16_t colour);
// Fills outwards from (x, y) up to pixels of the border colour.
void flood_fill(Platform& pc, float x, float y, int16_t fill_colour, int16_t border_colour);

void move_cursor(Platform& pc, int16_t row, int16_t column);
void print_text(Platform& pc, std::string_view text, EndLine end);
void print_number(Platform& pc, int16_t number, EndLine end);
void print_formatted(Platform& pc, std::string_view picture, double number, EndLine end);

// The texts that print_number and print_formatted print.
std::string number_print_text(int16_t number);          // -3 -> "-3 ", 25 -> " 25 "
std::string picture_text(std::string_view picture, double number);  // "##", 123 -> "%123"

// The screen has changed in ways a device should show now (used by waits).
void present_picture(Platform& pc);

}  // namespace orvane
