#include "scores/score_table.h"

#include <string>

#include "platform/pc/display.h"
#include "platform/pc/files.h"
#include "platform/pc/keyboard.h"
#include "platform/platform.h"
#include "scores/score_file.h"

namespace orvane {

namespace {

// The table's screen comes in two shapes. Modes 9, 2 and 0 have 80 columns
// and show one 66-column line per player. The 40 columns of mode 1, where the
// table follows the runs flown in that mode, show each player on two lines:
// the whole name with the percentage, then the two counts under their heads.
struct TableLayout {
  const char* const* heads;  // the rows from 1 down, before the players
  int head_rows;
  int16_t question_row;  // the question, the deletion prompt, or the key wait
  int question_width;    // the blanks that wipe out the question
  bool two_lines_per_player;
};

constexpr const char* wide_heads[] = {
    " ",
    "                                ORVANE SCORING",
    " ",
    "   NAME                              NO.  OF      NUMBER      %   ",
    "                                     ATTACKS     DESTROYED",
    " ",
};

// Rows 4 to 23 hold the ten players; row 24 the question, whose deletion
// prompt runs on into row 25 as the name is typed.
constexpr const char* narrow_heads[] = {
    "             ORVANE SCORING",
    "   NAME                            %",
    "    ATTACKS   DESTROYED",
};

constexpr TableLayout wide{wide_heads, 6, 20, 42, false};
constexpr TableLayout narrow{narrow_heads, 3, 24, 39, true};

const TableLayout& table_layout(const Platform& pc) {
  return pc.screen.info.text_columns >= 66 ? wide : narrow;
}

void print_player(Platform& pc, const TableLayout& layout, const ScoreEntry& row) {
  if (layout.two_lines_per_player) {
    // Columns 1-30 the name, 33-39 the percentage; below it the attacks in
    // columns 7-11 and the destroyed in 19-23, right under their heads. No
    // line reaches column 40, so none wraps on its own.
    print_text(pc, row.name, EndLine::no);
    print_text(pc, "  ", EndLine::no);
    print_formatted(pc, "####.##", row.percentage, EndLine::yes);
    print_text(pc, "      ", EndLine::no);
    print_formatted(pc, "#####       ", row.attacks, EndLine::no);
    print_formatted(pc, "#####", row.destroyed, EndLine::yes);
    return;
  }
  print_text(pc, row.name, EndLine::no);
  print_text(pc, "       ", EndLine::no);
  print_formatted(pc, "#####        ", row.attacks, EndLine::no);
  print_formatted(pc, "#####    ", row.destroyed, EndLine::no);
  print_formatted(pc, "####.##", row.percentage, EndLine::yes);
}

void print_table(Platform& pc, const TableLayout& layout, const ScoreTable& table) {
  clear_screen(pc);
  for (int i = 0; i < layout.head_rows; ++i) print_text(pc, layout.heads[i], EndLine::yes);
  for (int16_t n = 1; n <= table.count; ++n) print_player(pc, layout, table.row(n));
}

// The answer to the deletion question; every key but the four letters is
// passed over without a word.
bool wants_to_delete(Platform& pc) {
  for (;;) {
    const std::string key = wait_key(pc);
    if (key == "Y" || key == "y") return true;
    if (key == "N" || key == "n") return false;
  }
}

}  // namespace

// Only this game's table exists, so game_id has nothing to choose between.
void show_score_table(Platform& pc, [[maybe_unused]] int16_t game_id, Flag after_entry) {
  // Each deletion rewrites the file, and the table is then read back from it
  // and shown afresh, until the player says no or no row is left.
  for (;;) {
    ScoreTable table = load_score_table(pc);
    if (table.count == 0) {
      close_file(pc);
      return;
    }
    const TableLayout& layout = table_layout(pc);
    print_table(pc, layout, table);

    if (after_entry != false_flag) {
      move_cursor(pc, layout.question_row, 1);
      print_text(pc, "Press any key to continue", EndLine::yes);
      wait_key(pc);
      close_file(pc);
      return;
    }

    move_cursor(pc, layout.question_row, 1);
    print_text(pc, " Do you wish to delete any name (Y/N)", EndLine::yes);
    if (!wants_to_delete(pc)) {
      clear_screen(pc);
      close_file(pc);
      return;
    }

    move_cursor(pc, layout.question_row, 1);
    print_text(pc, std::string(static_cast<size_t>(layout.question_width), ' '), EndLine::yes);
    move_cursor(pc, layout.question_row, 1);
    // Stored the way the score entry stores it, so a name typed with a quote
    // matches its row.
    table.typed_name = storable_name(read_line(pc, " Type the name you wish to delete "));

    close_file(pc);

    // Another game may have changed the file since it was shown: the name is
    // looked for in the table as it is now, and the file is rewritten from
    // that, with no other game's save in between. A name that matches no
    // row, a blank one included, just brings the table and the question back.
    if (!lock_score_file(pc)) continue;
    ScoreTable now = load_score_table(pc);
    now.typed_name = table.typed_name;
    const int16_t deleted = find_score_row(now, now.typed_name);
    close_file(pc);
    if (deleted == 0) {
      unlock_score_file(pc);
      continue;
    }

    // The save is made whole or not at all: the platform writes beside the
    // file and puts the new one in place on closing.
    open_file(pc, score_file_name, FileMode::output);
    clear_screen(pc);
    for (int16_t n = 1; n <= now.count; ++n) {
      if (n != deleted) write_score_record(pc, now.row(n));
    }
    close_file(pc);
    unlock_score_file(pc);
  }
}

}  // namespace orvane
