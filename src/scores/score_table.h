#pragma once
#include <cstdint>

#include "platform/pc/numbers.h"

namespace orvane {
struct Platform;

// Shows the table; with after_entry 0 offers to delete names until the player
// answers no, otherwise waits for a key. An empty file shows nothing.
void show_score_table(Platform& pc, int16_t game_id, Flag after_entry);
}  // namespace orvane
