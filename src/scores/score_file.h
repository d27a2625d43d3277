#pragma once
// The score file: one line per player name with the attacks, targets
// destroyed and hit percentage, in ranked order, at most ten.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {
struct Platform;

inline constexpr int16_t max_score_rows = 10;
inline constexpr const char* score_file_name = "ORVSA$4.DAT";
inline constexpr int name_width = 30;

struct ScoreEntry {
  std::string name = std::string(name_width, ' ');  // always 30 characters
  int16_t attacks = 0;
  int16_t destroyed = 0;
  float percentage = 0;
};

struct ScoreTable {
  int16_t count = 0;
  std::array<ScoreEntry, max_score_rows> rows{};  // rows[0] is row 1
  std::string typed_name = std::string(name_width, ' ');

  ScoreEntry& row(int16_t n) { return rows[static_cast<size_t>(n - 1)]; }
  const ScoreEntry& row(int16_t n) const { return rows[static_cast<size_t>(n - 1)]; }
};

// Opens the score file for reading and loads its rows; the file stays open.
ScoreTable load_score_table(Platform& pc);
// The first row whose 30-character name equals `name` byte for byte, or 0.
int16_t find_score_row(const ScoreTable& table, const std::string& name);
// One record line on the open output file.
void write_score_record(Platform& pc, const ScoreEntry& entry);
// Holds the score file for a change: from before the table is loaded again
// until the changed table is written, no other game changes the file, so
// none of two games' changes is lost. False when the player, waiting for
// another game's save, gave this one up: the screen has said so, and nothing
// is held.
bool lock_score_file(Platform& pc);
void unlock_score_file(Platform& pc);
// Creates the score file empty if it is missing; an existing file is kept.
void make_sure_score_file_exists(Platform& pc);

// A typed name as the file can carry it: cut or blank-padded to 30, and a
// double quote, which would end the quoted name early, made an apostrophe.
std::string storable_name(std::string_view typed);

}  // namespace orvane
