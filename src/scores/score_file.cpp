#include "scores/score_file.h"

#include "platform/pc/files.h"
#include "platform/pc/fixed_width.h"
#include "platform/platform.h"

namespace orvane {

void make_sure_score_file_exists(Platform& pc) {
  open_file(pc, score_file_name, FileMode::append);
  close_file(pc);
}

bool lock_score_file(Platform& pc) {
  return lock_file(pc, score_file_name);
}

void unlock_score_file(Platform& pc) {
  unlock_file(pc);
}

ScoreTable load_score_table(Platform& pc) {
  ScoreTable table;
  open_file(pc, score_file_name, FileMode::input);
  // The game never writes more than ten records; of an edited file with more,
  // the first ten are the table and the rest is not read.
  while (at_end_of_file(pc) == false_flag && table.count < max_score_rows) {
    table.count = static_cast<int16_t>(table.count + 1);
    ScoreEntry& row = table.row(table.count);
    read_field(pc, row.name, name_width);
    // A quote inside a name, which only an edited file can hold, would end
    // the name early once the table is saved, and the next start could not
    // read the file: it is read as the apostrophe a typed quote becomes.
    row.name = storable_name(row.name);
    read_field(pc, row.attacks);
    read_field(pc, row.destroyed);
    read_field(pc, row.percentage);
  }
  return table;
}

int16_t find_score_row(const ScoreTable& table, const std::string& name) {
  for (int16_t n = 1; n <= table.count; ++n) {
    if (table.row(n).name == name) return n;
  }
  return 0;
}

void write_score_record(Platform& pc, const ScoreEntry& entry) {
  write_record(pc,
               {std::string_view(entry.name), entry.attacks, entry.destroyed, entry.percentage});
}

std::string storable_name(std::string_view typed) {
  std::string name = fixed_width(typed, name_width);
  for (char& c : name) {
    if (c == '"') c = '\'';
  }
  return name;
}

}  // namespace orvane
