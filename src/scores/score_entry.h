#pragma once
#include <cstdint>

#include "scores/play_totals.h"
#include "scores/score_file.h"

namespace orvane {
struct Platform;

// Records the totals under a typed name, ranks and rewrites the file, and
// shows the table. A blank name records nothing.
void enter_score(Platform& pc, int16_t game_id, const PlayTotals& totals);

// Exchange sort on percentage, highest first.
void rank_score_table(ScoreTable& table);
}  // namespace orvane
