#include "flow/run_cycle.h"

#include <string>
#include <string_view>

#include "platform/pc/display.h"
#include "platform/pc/ending.h"
#include "platform/pc/keyboard.h"
#include "platform/platform.h"
#include "scores/score_entry.h"
#include "sim/camera_view.h"
#include "sim/flight.h"
#include "sim/impact.h"
#include "sim/run_setup.h"
#include "sim/steering.h"

namespace orvane {

namespace {

void trace_setup(Platform& pc, const RunState& run) {
  if (!pc.trace.enabled()) return;
  const TargetPicture& p = run.picture;
  pc.trace.event("setup")
      .field("frame_clock", run.frame_clock)
      .field("picture",
             {p.area_x1, p.area_y1, p.area_x2, p.area_y2, p.hit_x1, p.hit_y1, p.hit_x2, p.hit_y2})
      .field("drift_x", run.drift_x)
      .field("drift_y", run.drift_y)
      .field("run_ended", int{run.run_ended})
      .field("escape_pressed", int{run.escape_pressed})
      .field("bomb_x", run.bomb_x)
      .field("bomb_y", run.bomb_y)
      .field("height", run.height)
      .field("area_x", run.area_x)
      .field("area_y", run.area_y)
      .field("hit_offset_x", run.hit_offset_x)
      .field("hit_offset_y", run.hit_offset_y)
      .field("area_size", run.area_size)
      .field("hit_size", run.hit_size)
      .field("vel_z", run.vel_z)
      .field("vel_x", run.vel_x)
      .field("vel_y", run.vel_y)
      .field("countdown", int{run.countdown})
      .field("run_start_clock", run.run_start_clock)
      .field("elapsed_seconds", int{run.elapsed_seconds});
}

void trace_frame(Platform& pc, const RunState& run, int n) {
  if (!pc.trace.enabled()) return;
  const TargetPicture& p = run.picture;
  pc.trace.event("frame")
      .field("n", n)
      .field("steer_command", int{run.steer_command})
      .field("vel_x", run.vel_x)
      .field("vel_y", run.vel_y)
      .field("bomb_x", run.bomb_x)
      .field("bomb_y", run.bomb_y)
      .field("height", run.height)
      .field("view_scale", run.view_scale)
      .field("frame_clock", run.frame_clock)
      .field("picture",
             {p.area_x1, p.area_y1, p.area_x2, p.area_y2, p.hit_x1, p.hit_y1, p.hit_x2, p.hit_y2});
}

// The frames of one run, until ESC or impact.
void fly(Platform& pc, RunState& run) {
  int n = 0;
  while (!run.run_ended) {
    read_steering(pc, run);
    if (run.escape_pressed) {
      run.run_ended = true_flag;
      pc.trace.event("escape");
      break;
    }
    update_flight(run);
    trace_frame(pc, run, ++n);
    if (run.height <= 0) {
      assess_impact(pc, run);
      pc.trace.event("impact").field("assessment", run.assessment);
      break;
    }
    wait_frame(pc, run);
    erase_picture(pc, run);
    draw_picture(pc, run);
    draw_cross_hair(pc);
    refresh_countdown(pc, run);
  }
}

// Where a line of the run's texts breaks in a row of `columns`: after its
// last pause (two blanks) that leaves the first part within the row, else
// after its last blank that does. npos when it fits or has no such blank.
size_t line_break(std::string_view line, size_t columns) {
  if (line.size() <= columns) return std::string_view::npos;
  const std::string_view head = line.substr(0, columns + 1);
  const size_t pause = head.rfind("  ");
  const size_t lead = line.find_first_not_of(' ');
  if (pause != std::string_view::npos && pause > lead) return pause;
  const size_t blank = head.rfind(' ');
  return blank != std::string_view::npos && blank > lead ? blank : std::string_view::npos;
}

// One of the run's lines, ending its line, then `blanks` blanks that clear
// what stood on the rows below. In 80 columns every line fits and this is
// the two prints as they stand. A line longer than the row (mode 1's 40
// columns) is broken at blanks onto the rows below its own, each row
// indented like the line, and the blanks only fill out those rows: the texts
// never reach past the screen's bottom and scroll it.
void print_run_line(Platform& pc, std::string_view line, size_t blanks) {
  const auto columns = static_cast<size_t>(pc.screen.info.text_columns);
  if (line.size() <= columns) {
    print_text(pc, line, EndLine::yes);
    if (blanks > 0) print_text(pc, std::string(blanks, ' '), EndLine::yes);
    return;
  }
  const std::string_view indent = line.substr(0, line.find_first_not_of(' '));
  std::string rest(line);
  for (;;) {
    const size_t cut = line_break(rest, columns);
    std::string row = rest.substr(0, cut);
    if (blanks > 0 && row.size() < columns) row.resize(columns, ' ');
    print_text(pc, row, EndLine::yes);
    if (cut == std::string::npos) return;
    const size_t next = rest.find_first_not_of(' ', cut);
    if (next == std::string::npos) return;
    rest = std::string(indent) + rest.substr(next);
  }
}

// " BDA (Bomb Damage Assessment) indicates a HIT", from row 10 on.
void print_assessment(Platform& pc, const std::string& assessment) {
  constexpr std::string_view label = " BDA (Bomb Damage Assessment) indicates a ";
  const std::string line = std::string(label) + assessment;
  if (line.size() <= static_cast<size_t>(pc.screen.info.text_columns)) {
    print_text(pc, label, EndLine::no);
    print_text(pc, assessment, EndLine::yes);
  } else {
    print_run_line(pc, line, 0);
  }
}

// The report of the run just ended, and the player's totals.
void end_run(Platform& pc, Game& game) {
  PlayTotals& totals = game.totals;
  const RunState& run = game.run;
  totals.attacks = add_saturating(totals.attacks, 1);
  if (run.escape_pressed) {
    // The abandoned picture stays in view under the prompt; the blanks clear
    // the ESC hint on row 23.
    move_cursor(pc, 22, 1);
    print_run_line(pc, " ESC pressed.  Start new run?  (Enter Y or N; y or n)", 40);
  } else {
    if (run.assessment == "HIT") totals.destroyed = add_saturating(totals.destroyed, 1);
    clear_screen(pc);
    move_cursor(pc, 10, 1);
    print_assessment(pc, run.assessment);
    move_cursor(pc, 22, 1);
    print_run_line(pc, "  Start a new run?  (Enter Y or N; y or n)", 53);
  }
  totals.percentage = percentage(totals.destroyed, totals.attacks);
  pc.trace.event("run_end")
      .field("attacks", int{totals.attacks})
      .field("destroyed", int{totals.destroyed})
      .field("percentage", totals.percentage);
}

// Polls until any key, extended keys included.
void wait_any_key(Platform& pc) {
  while (poll_key(pc).empty()) {
  }
}

using TextBlock = std::initializer_list<const char*>;

// A closing page: a blank line, each block followed by a blank line, then the
// prompt. A blank line is printed as a single space.
void print_page(Platform& pc, std::initializer_list<TextBlock> blocks, const char* prompt) {
  print_text(pc, " ", EndLine::yes);
  for (const TextBlock& block : blocks) {
    for (const char* line : block) print_text(pc, line, EndLine::yes);
    print_text(pc, " ", EndLine::yes);
  }
  print_text(pc, prompt, EndLine::yes);
}

}  // namespace

float percentage(int16_t destroyed, int16_t attacks) {
  return static_cast<float>(static_cast<double>(destroyed) / static_cast<double>(attacks) * 100.0);
}

void play_run(Platform& pc, Game& game) {
  set_up_run(pc, game.run, game.display_mode);
  trace_setup(pc, game.run);
  show_status_line(pc, game.run);
  fly(pc, game.run);
  end_run(pc, game);
  ask_new_run(pc, game);
}

void show_status_line(Platform& pc, const RunState& run) {
  move_cursor(pc, 22, 1);
  print_text(pc, "  Impact in Sec. at  T -", EndLine::no);
  // One less than the counter holds: the first refresh shows the same number.
  print_number(pc, static_cast<int16_t>(run.countdown - 1), EndLine::yes);
  print_text(pc, "  Press ESC to stop present run", EndLine::yes);
}

void refresh_countdown(Platform& pc, RunState& run) {
  const int16_t remembered = run.elapsed_seconds;
  // Midnight may fall anywhere from the set-up on: the frame clock is then a
  // day ahead of the start, or the start a day ahead of it.
  const auto since_start = static_cast<float>(clock_interval(run.run_start_clock, run.frame_clock));
  run.elapsed_seconds = to_int16(since_start);
  if (run.elapsed_seconds != remembered) {
    run.countdown = static_cast<int16_t>(run.countdown - 1);
    move_cursor(pc, 22, 26);
    print_formatted(pc, "##", run.countdown, EndLine::yes);
  }
}

void ask_new_run(Platform& pc, Game& game) {
  for (;;) {
    const std::string key = poll_key(pc);
    if (key == "Y" || key == "y") {
      clear_screen(pc);
      return;
    }
    if (key == "N" || key == "n") {
      enter_score(pc, game_id, game.totals);
      game.keep_playing = false_flag;
      set_display_mode(pc, 0);
      clear_screen(pc);
      return;
    }
  }
}

void show_closing_pages(Platform& pc) {
  clear_screen(pc);
  print_page(pc,
             {
                 {
                     " You are the bomb aimer of a television-guided glide bomb. The screen is",
                     " the picture from the bomb's nose camera. The cross-hair in its centre",
                     " marks where the bomb would strike if nothing changed. The target area,",
                     " with its small hit square inside, grows as the bomb comes down.",
                     " Steer with the arrow keys or the numeric keypad, in eight directions:",
                     " each key press moves the target's picture a little its own way. A light",
                     " drift keeps pushing the bomb off its path, so keep steering until the",
                     " hit square sits under the cross-hair. Only the hit square counts.",
                     " Steer early: the lower the bomb, the larger the target looks, but a key",
                     " moves the picture by the same small step at every height.",
                     " The status line counts down the seconds to impact. At impact the bomb",
                     " damage assessment reports HIT or MISS. ESC abandons a run; it still",
                     " counts as an attack.",
                 },
                 {
                     " After each run you may fly again. When you stop, enter a name: your",
                     " attacks, targets destroyed and hit percentage are added to that name's",
                     " row of the score table, which keeps ten names ranked by percentage.",
                     " Press only Return there to leave the table as it is.",
                 },
             },
             "press any key to continue");
  wait_any_key(pc);

  clear_screen(pc);
  print_page(pc,
             {
                 {
                     " The score table is kept in the file ORVSA$4.DAT in the current",
                     " directory. At start-up you may delete names from it; a name is matched",
                     " exactly, letter case and blanks included.",
                 },
                 {
                     " Names are kept to 30 characters; a double quote typed in a name is",
                     " stored as an apostrophe. Every save is written whole or not at all, so",
                     " a machine that stops in the middle leaves the previous table intact.",
                 },
                 {
                     " In a window, Alt+Enter switches to full screen and back, and",
                     " PrintScreen saves the picture as a PNG file in the current directory.",
                 },
                 {
                     " Orvane by KMR, in C++ for today's machines: SDL2 draws the window,",
                     " libpng writes the pictures, GoogleTest and Google Benchmark check it",
                     " and time it.",
                 },
                 {
                     " The PC bitmap fonts are Debian's console fonts (Lat15-VGA), in the",
                     " public domain.",
                 },
             },
             "Press any key to exit to DOS");
  wait_any_key(pc);
  clear_screen(pc);
  end_program(pc);
}

}  // namespace orvane
