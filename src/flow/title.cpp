#include "flow/title.h"

#include <cstdint>
#include <vector>

#include "flow/calibration.h"
#include "platform/pc/display.h"
#include "platform/pc/keyboard.h"
#include "platform/platform.h"

namespace orvane {

namespace {

// The letters, as x and y lists of the corners of each closed outline, on the
// baseline y = 6 up to y = 9. Each outline encloses its letter's fill point:
// K (5.9, 6.1) lies in its stem, M (9.4, 6.1) in its left leg, R (11.5, 6.1)
// in its stem.
//
// K: the stem, the upper arm and the lower leg in one outline.
constexpr float letter_k_x[] = {5.0f, 5.0f, 6.1f, 6.1f, 7.0f, 7.9f,
                                6.7f, 7.9f, 7.0f, 6.1f, 6.1f, 5.0f};
constexpr float letter_k_y[] = {6.0f, 9.0f, 9.0f, 7.8f, 9.0f, 9.0f,
                                7.5f, 6.0f, 6.0f, 7.2f, 6.0f, 6.0f};
// M: two legs joined by a V that ends above the baseline.
constexpr float letter_m_x[] = {8.7f,  8.7f,  9.5f, 9.9f, 10.3f, 11.0f, 11.0f,
                                10.2f, 10.2f, 9.9f, 9.6f, 9.6f,  8.7f};
constexpr float letter_m_y[] = {6.0f, 9.0f, 9.0f, 8.0f, 9.0f, 9.0f, 6.0f,
                                6.0f, 7.7f, 7.1f, 7.7f, 6.0f, 6.0f};
// R, stored 1.5 to the right of where it is drawn: the stem, the bowl with its
// counter (reached along the stem's edge, so the fill leaves it open), and the
// leg. Drawn, it spans x 11.2 to 13.4.
constexpr float letter_r_x[] = {12.7f, 12.7f, 14.3f,  14.9f,  14.9f, 14.45f, 14.9f, 14.1f, 13.7f,
                                13.5f, 13.5f, 14.25f, 14.25f, 13.5f, 13.5f,  13.5f, 12.7f};
constexpr float letter_r_y[] = {6.0f, 9.0f,  9.0f,  8.5f,  7.9f,  7.45f, 6.0f, 6.0f, 7.2f,
                                7.2f, 7.75f, 7.75f, 8.45f, 8.45f, 7.75f, 6.0f, 6.0f};

template <size_t N>
std::vector<float> table(const float (&points)[N]) {
  return std::vector<float>(points, points + N);
}

// One letter, stroke by stroke: every stroke is followed by a short pause.
void draw_letter(Platform& pc, const Game& game, const std::vector<float>& xs,
                 const std::vector<float>& ys, float shift_x) {
  plot_point(pc, xs[0] - shift_x, ys[0], 4);
  const auto last = static_cast<int16_t>(xs.size());
  for (int16_t i = 2; i <= last; ++i) {
    line_to(pc, xs[static_cast<size_t>(i - 1)] - shift_x, ys[static_cast<size_t>(i - 1)], 4);
    short_delay(pc, game);
  }
}

void fill_letter(Platform& pc, const Game& game, float x, float y, int pauses) {
  flood_fill(pc, x, y, 0, 4);
  for (int i = 0; i < pauses; ++i) short_delay(pc, game);
}

}  // namespace

void load_title_outlines(TitleOutlines& title) {
  title.letter1_x = table(letter_k_x);
  title.letter1_y = table(letter_k_y);
  title.letter2_x = table(letter_m_x);
  title.letter2_y = table(letter_m_y);
  title.letter3_x = table(letter_r_x);
  title.letter3_y = table(letter_r_y);
}

void show_title_screen(Platform& pc, const Game& game) {
  clear_screen(pc);
  set_world_window(pc, -1, -2, 21, 12);

  draw_line(pc, 0, -0.2f, 18.25f, 10, 1, LineKind::filled_box);
  draw_line(pc, 0, -0.2f, 18.25f, 10, 4, LineKind::box);

  draw_letter(pc, game, game.title.letter1_x, game.title.letter1_y, 0);
  draw_letter(pc, game, game.title.letter2_x, game.title.letter2_y, 0);
  draw_letter(pc, game, game.title.letter3_x, game.title.letter3_y, 1.5f);

  fill_letter(pc, game, 5.9f, 6.1f, 2);
  fill_letter(pc, game, 9.4f, 6.1f, 2);
  fill_letter(pc, game, 11.5f, 6.1f, 1);

  draw_line(pc, 4, 0.18f, 14, 5, 0, LineKind::filled_box);
  draw_line(pc, 4, 0.18f, 14, 5, 4, LineKind::box);

  move_cursor(pc, 14, 26);
  print_text(pc, " ", EndLine::yes);
  move_cursor(pc, 15, 26);
  print_text(pc, "    Orvane", EndLine::yes);
  short_delay(pc, game);
  move_cursor(pc, 18, 26);
  print_text(pc, title_notice, EndLine::yes);
  pause_seconds(pc, 2);
  clear_screen(pc);
}

}  // namespace orvane
