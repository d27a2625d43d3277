#include "scores/score_entry.h"

#include <string>
#include <string_view>
#include <utility>

#include "platform/pc/display.h"
#include "platform/pc/files.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/numbers.h"
#include "platform/platform.h"
#include "scores/score_table.h"

namespace orvane {

namespace {

// A name whose first ten characters are blank is the player's way to skip
// the score keeping.
constexpr int blank_test_width = 10;

bool is_blank_name(const std::string& name) {
  return std::string_view(name).substr(0, blank_test_width).find_first_not_of(' ') ==
         std::string_view::npos;
}

// The hit rate of a row's summed counts. Without destroyed targets it is 0,
// with no division made. A row with hits but no attacks can only come from an
// edited file; it gets 0 as well, so it cannot claim the top of the table.
float row_percentage(int16_t attacks, int16_t destroyed) {
  if (destroyed == 0 || attacks == 0) return 0;
  const double ratio = static_cast<double>(destroyed) / static_cast<double>(attacks);
  return static_cast<float>(ratio * 100.0);
}

constexpr std::string_view name_heading = "ENTER YOUR NAME FOR SCORE KEEPING ";
constexpr std::string_view name_prompt = "PRESS RETURN TO IGNORE THIS FEATURE ";
// The rows the entry takes where the name cannot follow the prompt on its row.
constexpr int narrow_entry_rows = 3;

std::string padded(std::string_view text, int columns) {
  std::string row(text);
  if (row.size() < static_cast<size_t>(columns)) row.resize(static_cast<size_t>(columns), ' ');
  return row;
}

// The heading, the prompt and the name typed. In 80 columns the name follows
// the prompt on its row. In mode 1's 40 columns the prompt leaves too little
// of its row for a name, whose fifth letter would wrap and scroll the screen:
// there the prompt ends its row at its last blank and the name is typed on
// the row below, where its 30 characters fit. Those three rows end at the
// bottom row of the screen, over the answered question's last row when the
// cursor stands lower, so nothing above them moves; each fills its row, so
// nothing of what stood there is left beside it.
std::string ask_for_name(Platform& pc) {
  const int columns = pc.screen.info.text_columns;
  if (name_prompt.size() + name_width <= static_cast<size_t>(columns)) {
    print_text(pc, name_heading, EndLine::yes);
    return read_line(pc, name_prompt, name_width);
  }
  constexpr int first_row = text_rows - narrow_entry_rows + 1;
  if (pc.screen.cursor_row > first_row) move_cursor(pc, first_row, 1);
  print_text(pc, padded(name_heading, columns), EndLine::yes);
  print_text(pc, padded(name_prompt, columns), EndLine::yes);
  return read_line(pc, "", name_width);
}

}  // namespace

void enter_score(Platform& pc, int16_t game_id, const PlayTotals& totals) {
  ScoreTable table = load_score_table(pc);

  // A typed quote is stored as an apostrophe, as the deletion stores it too.
  table.typed_name = storable_name(ask_for_name(pc));
  if (is_blank_name(table.typed_name)) {
    close_file(pc);
    return;
  }

  close_file(pc);

  // The totals go into the table as the file holds it now, which another
  // game may have changed since it was loaded: it is loaded again under the
  // lock and written before the lock is let go.
  if (!lock_score_file(pc)) return;
  const std::string typed_name = table.typed_name;
  table = load_score_table(pc);
  table.typed_name = typed_name;
  int16_t target = find_score_row(table, table.typed_name);
  if (target == 0) target = static_cast<int16_t>(table.count + 1);

  close_file(pc);
  // The platform writes the new table beside the old one and puts it in
  // place only on closing, so an interrupted save leaves the old table whole.
  open_file(pc, score_file_name, FileMode::output);

  if (target > table.count) {
    // A new name. A full table gives up its last row to it, whatever the two
    // percentages are; the ranking then puts it in its place.
    if (target > max_score_rows) {
      target = max_score_rows;
    } else {
      table.count = target;
    }
    ScoreEntry& row = table.row(target);
    row.name = table.typed_name;
    row.attacks = totals.attacks;
    row.destroyed = totals.destroyed;
    row.percentage = totals.percentage;
  } else {
    // A known name: the totals add to its counts. They are 16-bit sums, held
    // at 32767 rather than wrapping to negative.
    ScoreEntry& row = table.row(target);
    row.attacks = add_saturating(row.attacks, totals.attacks);
    row.destroyed = add_saturating(row.destroyed, totals.destroyed);
    row.percentage = row_percentage(row.attacks, row.destroyed);
  }

  rank_score_table(table);
  for (int16_t n = 1; n <= table.count; ++n) write_score_record(pc, table.row(n));
  close_file(pc);
  unlock_score_file(pc);

  show_score_table(pc, game_id, true_flag);
}

void rank_score_table(ScoreTable& table) {
  // An exchange sort with a strict comparison: equal percentages are never
  // swapped with each other, though a swap with a higher row can carry one
  // past its equals (A 50, B 50, C 60 become C, B, A).
  for (int16_t i = 1; i <= table.count - 1; ++i) {
    for (int16_t j = static_cast<int16_t>(i + 1); j <= table.count; ++j) {
      if (table.row(i).percentage < table.row(j).percentage) {
        std::swap(table.row(i), table.row(j));
      }
    }
  }
}

}  // namespace orvane
